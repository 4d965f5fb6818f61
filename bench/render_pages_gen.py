# Documents for bench/render_pages.sh --speed:
#   render_pages_gen.py text <out.pdf> <pages> <body.ttf> <heading.ttf>
#     a book: a heading and 52 lines of ten-point text a page, both faces
#     embedded as simple TrueType fonts (widths read from the faces)
#   render_pages_gen.py clip <out.pdf>
#     one page of 5,000 nested rectangular clips, each narrowing the last,
#     with small filled paths between them
#   render_pages_gen.py clip-shapes <out.pdf>
#     a page of 2,000 nested clips that are no rectangles on the device:
#     ellipses of four curves and rectangles turned by a few degrees, in
#     turn, with the same 50,000 path operators among them
import math, struct, sys, zlib

# The font program and its advance widths of codes 32..126 in thousandths
# of the em, from the (3, 1) format 4 cmap.
def ttf_widths(path):
    d = open(path, 'rb').read()
    n = struct.unpack('>H', d[4:6])[0]
    tab = {}
    for i in range(n):
        tag, _, off, ln = struct.unpack('>4sIII', d[12 + 16 * i:28 + 16 * i])
        tab[tag.decode()] = (off, ln)
    upem = struct.unpack('>H', d[tab['head'][0] + 18:tab['head'][0] + 20])[0]
    nhm = struct.unpack('>H', d[tab['hhea'][0] + 34:tab['hhea'][0] + 36])[0]
    ho = tab['hmtx'][0]
    adv = [struct.unpack('>H', d[ho + 4 * i:ho + 4 * i + 2])[0] for i in range(nhm)]
    co = tab['cmap'][0]
    cnt = struct.unpack('>H', d[co + 2:co + 4])[0]
    sub = None
    for i in range(cnt):
        pid, eid, off = struct.unpack('>HHI', d[co + 4 + 8 * i:co + 12 + 8 * i])
        if pid == 3 and eid == 1:
            sub = co + off
    segx2 = struct.unpack('>H', d[sub + 6:sub + 8])[0]
    ends = sub + 14
    starts = ends + segx2 + 2
    deltas = starts + segx2
    ranges = deltas + segx2
    def gid(c):
        for s in range(segx2 // 2):
            e = struct.unpack('>H', d[ends + 2 * s:ends + 2 * s + 2])[0]
            if c > e: continue
            st = struct.unpack('>H', d[starts + 2 * s:starts + 2 * s + 2])[0]
            if c < st: return 0
            de = struct.unpack('>h', d[deltas + 2 * s:deltas + 2 * s + 2])[0]
            ro = struct.unpack('>H', d[ranges + 2 * s:ranges + 2 * s + 2])[0]
            if ro == 0: return (c + de) & 0xFFFF
            a = ranges + 2 * s + ro + 2 * (c - st)
            g = struct.unpack('>H', d[a:a + 2])[0]
            return (g + de) & 0xFFFF if g else 0
        return 0
    w = []
    for c in range(32, 127):
        g = gid(c)
        w.append(round(adv[min(g, nhm - 1)] * 1000 / upem))
    return d, w

def pdf(objs, out):
    b = bytearray(b'%PDF-1.5\n')
    offs = []
    for i, o in enumerate(objs):
        offs.append(len(b))
        b += b'%d 0 obj\n' % (i + 1) + o + b'\nendobj\n'
    x = len(b)
    b += b'xref\n0 %d\n0000000000 65535 f \n' % (len(objs) + 1)
    for o in offs: b += b'%010d 00000 n \n' % o
    b += b'trailer\n<< /Size %d /Root 1 0 R >>\nstartxref\n%d\n%%%%EOF\n' % (len(objs) + 1, x)
    open(out, 'wb').write(b)

def stream(dic, data, flate=True):
    if flate:
        data = zlib.compress(data, 6)
        dic += b' /Filter /FlateDecode'
    return b'<< ' + dic + b' /Length %d >>\nstream\n' % len(data) + data + b'\nendstream'

def text_doc(out, pages, fonts):
    # A book: 120 pages of 52 lines each in two embedded TrueType faces
    # (body and headings), justified body text in ten-point type.
    words = ('the quick brown fox jumps over lazy dog render pages glyph cache outline '
             'compositing raster mask sample text page number chapter section figure '
             'between rather little somewhat quantity measure paragraph').split()
    objs = [b'<< /Type /Catalog /Pages 2 0 R >>', None]
    font_ids = []
    for name, path in fonts:
        data, widths = ttf_widths(path)
        ff = len(objs) + 1
        objs.append(stream(b'/Length1 %d' % len(data), data))
        fd = len(objs) + 1
        objs.append(b'<< /Type /FontDescriptor /FontName /%s /Flags 32 /FontBBox [-1000 -400 2000 1200] '
                    b'/ItalicAngle 0 /Ascent 900 /Descent -250 /CapHeight 700 /StemV 80 /FontFile2 %d 0 R >>'
                    % (name.encode(), ff))
        fo = len(objs) + 1
        objs.append(b'<< /Type /Font /Subtype /TrueType /BaseFont /%s /FirstChar 32 /LastChar 126 '
                     b'/Widths [%s] /Encoding /WinAnsiEncoding /FontDescriptor %d 0 R >>'
                     % (name.encode(), b' '.join(b'%d' % w for w in widths), fd))
        font_ids.append(fo)
    res = b'<< /Font << /F1 %d 0 R /F2 %d 0 R >> >>' % (font_ids[0], font_ids[1])
    kids = []
    k = 0
    for p in range(pages):
        lines = [b'BT /F2 14 Tf 72 740 Td (Chapter %d, page %d) Tj ET' % (p // 10 + 1, p + 1),
                 b'BT /F1 10 Tf 12 TL 72 716 Td']
        for ln in range(52):
            s = []
            while sum(len(w) + 1 for w in s) < 92:
                k = (k * 1103515245 + 12345) & 0x7FFFFFFF
                s.append(words[(k >> 8) % len(words)])
            lines.append(b'(' + ' '.join(s).encode() + b") '")
        lines.append(b'ET')
        content = b'\n'.join(lines)
        c = len(objs) + 1
        objs.append(stream(b'', content))
        kids.append(len(objs) + 1)
        objs.append(b'<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Contents %d 0 R /Resources %s >>'
                    % (c, res))
    objs[1] = b'<< /Type /Pages /Kids [%s] /Count %d >>' % (b' '.join(b'%d 0 R' % i for i in kids), len(kids))
    pdf(objs, out)

def clip_doc(out, clips=5000, ops=50000, shapes=False):
    # One page: 5,000 nested rectangular clips, each narrowing the last,
    # and between them small filled and stroked paths, 50,000 path
    # operators in all. With shapes, every clip is an ellipse in that
    # rectangle or the rectangle turned by a few degrees about its centre.
    lines = []
    per = ops // clips
    n = 0
    for i in range(clips):
        l = 20 + i * 0.05; t = 20 + i * 0.06
        w = 612 - 2 * l; h = 792 - 2 * t
        if not shapes:
            lines.append(b'%.2f %.2f %.2f %.2f re W n' % (l, t, w, h))
        elif i % 2 == 0:
            cx = l + w / 2; cy = t + h / 2; rx = w / 2; ry = h / 2; k = 0.5523
            lines.append(b'%.2f %.2f m %.2f %.2f %.2f %.2f %.2f %.2f c %.2f %.2f %.2f %.2f %.2f %.2f c '
                         b'%.2f %.2f %.2f %.2f %.2f %.2f c %.2f %.2f %.2f %.2f %.2f %.2f c h W n'
                         % (cx + rx, cy,
                            cx + rx, cy + k * ry, cx + k * rx, cy + ry, cx, cy + ry,
                            cx - k * rx, cy + ry, cx - rx, cy + k * ry, cx - rx, cy,
                            cx - rx, cy - k * ry, cx - k * rx, cy - ry, cx, cy - ry,
                            cx + k * rx, cy - ry, cx + rx, cy - k * ry, cx + rx, cy))
        else:
            a = math.radians(3 + i % 5)
            c, s = math.cos(a), math.sin(a)
            cx = l + w / 2; cy = t + h / 2
            p = [(cx + x * c - y * s, cy + x * s + y * c)
                 for x, y in ((-w / 2, -h / 2), (w / 2, -h / 2), (w / 2, h / 2), (-w / 2, h / 2))]
            lines.append(b'%.2f %.2f m %.2f %.2f l %.2f %.2f l %.2f %.2f l h W n'
                         % tuple(v for q in p for v in q))
        n += 1
        j = 0
        while j < per - 1:
            x = 30 + (i * 37 + j * 11) % 550; y = 30 + (i * 53 + j * 17) % 730
            lines.append(b'%.3f %.3f %.3f rg %.2f %.2f m %.2f %.2f l %.2f %.2f l h f'
                         % ((i % 7) / 7, (j % 5) / 5, (i % 3) / 3, x, y, x + 8, y + 3, x + 2, y + 9))
            j += 5  # m l l h f
    content = b'\n'.join(lines)
    objs = [b'<< /Type /Catalog /Pages 2 0 R >>', b'<< /Type /Pages /Kids [3 0 R] /Count 1 >>',
            b'<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Contents 4 0 R >>',
            stream(b'', content)]
    pdf(objs, out)

if __name__ == '__main__':
    kind, out = sys.argv[1], sys.argv[2]
    if kind == 'text':
        text_doc(out, int(sys.argv[3]), [('DejaVuSerif', sys.argv[4]), ('DejaVuSans-Bold', sys.argv[5])])
    elif kind == 'clip-shapes':
        clip_doc(out, clips=2000, shapes=True)
    else:
        clip_doc(out)
