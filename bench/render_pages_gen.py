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
#   render_pages_gen.py tiles <out.pdf>
#     a page of a few fills with coloured tiling patterns of a 2-unit cell
#     (the whole page and four rectangles, one pattern turned), and 400
#     small rectangles that each choose their pattern again
#   render_pages_gen.py paths <out.pdf>
#     a page of long paths: 40 polylines of 1,500 segments stroked, 20
#     closed shapes of 400 curves filled, and six regions clipped by closed
#     paths of 2,000 segments, each with 1,000 small fills inside
#   render_pages_gen.py cell-patterns <out.pdf> [grid|page|matrix|pagestep|stroke|text|nested|image]
#     one A4 page filled through 63 coloured tiling patterns whose cell is
#     the whole page (/BBox [0 0 596 842], steps of 2876, so one cell shows)
#     drawing one form each: by default each pattern fills one of a 7 x 9
#     grid of rectangles; with 'page' each fills the whole page, translucent;
#     the other variants vary the page-sized cell (see cell_patterns_doc)
#   render_pages_gen.py cid-cff <out.pdf> <a.otf> <b.otf> [copies]
#     one A4 page showing a line in each of two embedded CID-keyed CFF fonts
#     (Type0, Identity-H, FontFile3 /CIDFontType0C) made from the two
#     OpenType CFF faces with fontTools, one Tj each; with copies, each
#     font holds its glyphs that many times over (as many CIDs as a font
#     for Chinese, Japanese or Korean: 24 copies of a Latin face give some
#     20,000), the line drawn from the last copy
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

def tiles_doc(out):
    # Three coloured tiling patterns of a 2 x 2 cell: a dot, a stripe and a
    # dot turned by 30 degrees; the whole page and four rectangles filled
    # with them, then 400 small rectangles each choosing a pattern anew.
    cells = [b'0.1 0.2 0.6 rg 0 0 1 1 re f',
             b'0.7 0.1 0.1 rg 0 0 2 0.6 re f',
             b'0.1 0.5 0.1 rg 0.5 0.5 1 1 re f']
    matrices = [b'[1 0 0 1 0 0]', b'[1 0 0 1 0 0]', b'[0.866 0.5 -0.5 0.866 0 0]']
    objs = [b'<< /Type /Catalog /Pages 2 0 R >>', b'<< /Type /Pages /Kids [3 0 R] /Count 1 >>',
            b'<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Contents 4 0 R '
            b'/Resources << /Pattern << /P1 5 0 R /P2 6 0 R /P3 7 0 R >> >> >>']
    lines = [b'/Pattern cs /P1 scn 0 0 612 792 re f',
             b'/P2 scn 40 40 260 340 re f', b'/P3 scn 312 40 260 340 re f',
             b'/P2 scn 40 420 260 330 re f', b'/P1 scn 312 420 260 330 re f']
    for i in range(400):
        x = 20 + (i * 37) % 560; y = 20 + (i * 53) % 740
        lines.append(b'/P%d scn %d %d 24 18 re f' % (1 + i % 3, x, y))
    objs.append(stream(b'', b'\n'.join(lines)))
    for cell, m in zip(cells, matrices):
        objs.append(stream(b'/Type /Pattern /PatternType 1 /PaintType 1 /TilingType 1 '
                           b'/BBox [0 0 2 2] /XStep 2 /YStep 2 /Matrix ' + m + b' /Resources << >>',
                           cell, flate=False))
    pdf(objs, out)

def paths_doc(out, strokes=40, fills=20, regions=6):
    # One page of long paths: polylines of 1,500 segments wandering across
    # the page, stroked; closed shapes of 400 Bezier curves, filled; and
    # regions clipped by wavy closed paths of 2,000 segments, each holding
    # 1,000 small filled rectangles.
    lines = [b'0.6 w 1 J 1 j']
    k = 12345
    for i in range(strokes):
        x, y = 20 + (i * 29) % 570, 20 + (i * 43) % 750
        seg = [b'%.3f %.3f %.3f RG %.2f %.2f m' % ((i % 7) / 7, (i % 5) / 5, (i % 3) / 3, x, y)]
        for j in range(1500):
            k = (k * 1103515245 + 12345) & 0x7FFFFFFF
            x = min(600, max(10, x + ((k >> 8) % 21 - 10) * 0.7))
            y = min(780, max(10, y + ((k >> 16) % 21 - 10) * 0.7))
            seg.append(b'%.2f %.2f l' % (x, y))
        seg.append(b'S')
        lines.append(b' '.join(seg))
    for i in range(fills):
        cx, cy = 60 + (i * 71) % 490, 60 + (i * 97) % 670
        r0 = 20 + i % 30
        seg = [b'%.3f %.3f %.3f rg' % ((i % 3) / 3, (i % 7) / 7, (i % 5) / 5)]
        n = 400
        def pt(a, r):
            return cx + r * math.cos(a), cy + r * math.sin(a)
        x, y = pt(0, r0)
        seg.append(b'%.2f %.2f m' % (x, y))
        for j in range(1, n + 1):
            a0, a1 = 2 * math.pi * (j - 1) / n, 2 * math.pi * j / n
            r = r0 + 8 * math.sin(j * 0.37 + i)
            c1 = pt(a0 + (a1 - a0) / 3, r + 6); c2 = pt(a0 + 2 * (a1 - a0) / 3, r - 6)
            e = pt(a1 if j < n else 0, r if j < n else r0)
            seg.append(b'%.2f %.2f %.2f %.2f %.2f %.2f c' % (c1 + c2 + e))
        seg.append(b'h f')
        lines.append(b' '.join(seg))
    for i in range(regions):
        cx, cy = 130 + (i % 3) * 175, 220 + (i // 3) * 350
        n = 2000
        ring = []
        for j in range(n):
            a = 2 * math.pi * j / n
            r = 1 + 0.12 * math.sin(17 * a + i) + 0.05 * math.sin(53 * a)
            ring.append(b'%.2f %.2f %s' % (cx + 80 * r * math.cos(a), cy + 150 * r * math.sin(a),
                                          b'm' if j == 0 else b'l'))
        body = [b'q', b' '.join(ring) + b' h W n']
        for j in range(1000):
            x = cx - 95 + (j * 37) % 190; y = cy - 170 + (j * 53) % 340
            body.append(b'%.3f %.3f %.3f rg %d %d 7 5 re f'
                        % ((j % 7) / 7, (i % 3) / 3, (j % 5) / 5, x, y))
        body.append(b'Q')
        lines.append(b'\n'.join(body))
    objs = [b'<< /Type /Catalog /Pages 2 0 R >>', b'<< /Type /Pages /Kids [3 0 R] /Count 1 >>',
            b'<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Contents 4 0 R >>',
            stream(b'', b'\n'.join(lines))]
    pdf(objs, out)

def cell_body(i, scale=1.0):
    # Draws over the whole cell: a few circles, a band of lines and a
    # frame, in a colour of its own, so no two cells are alike; with a
    # scale, the same drawing that many times larger.
    r, g, b = (i * 37 % 100) / 100, (i * 59 % 100) / 100, (i * 83 % 100) / 100
    body = [b'%.2f %.2f %.2f rg %.2f %.2f %.2f RG 3 w' % (r, g, b, b, r, g)]
    for k in range(6):
        cx, cy, rad = 60 + (i * 41 + k * 97) % 476, 60 + (i * 67 + k * 131) % 722, 20 + (i + k * 7) % 60
        c = 0.5523 * rad
        body.append(b'%.1f %.1f m %.1f %.1f %.1f %.1f %.1f %.1f c %.1f %.1f %.1f %.1f %.1f %.1f c '
                    b'%.1f %.1f %.1f %.1f %.1f %.1f c %.1f %.1f %.1f %.1f %.1f %.1f c f'
                    % (cx + rad, cy, cx + rad, cy + c, cx + c, cy + rad, cx, cy + rad,
                       cx - c, cy + rad, cx - rad, cy + c, cx - rad, cy,
                       cx - rad, cy - c, cx - c, cy - rad, cx, cy - rad,
                       cx + c, cy - rad, cx + rad, cy - c, cx + rad, cy))
    for k in range(12):
        y = (i * 13 + k * 70) % 842
        body.append(b'0 %d m 596 %d l S' % (y, (y + 200) % 842))
    body.append(b'10 10 576 822 re S')
    if scale != 1.0:
        body.insert(0, b'%g 0 0 %g 0 0 cm' % (scale, scale))
    return b'\n'.join(body)

def cell_patterns_doc(out, variant='grid', count=63):
    # 'grid' and 'page' as described above; the other variants are pages of
    # 40 translucent page-sized cells (fill and stroke at a quarter), each
    # drawing its form:
    #   matrix    the cell drawn at twice the size, /Matrix scales it down
    #             by half and turns it upside down
    #   pagestep  steps equal to the page, so the cell repeats edge to edge
    #   stroke    each pattern strokes a cross and a frame 30 units wide
    #   text      each pattern fills a line of 120-point text
    #   nested    12 patterns, each filling its cell with the one before
    #             before drawing its form
    #   image     each form paints an 800 x 1130 RGB image under its drawing
    objs = [b'<< /Type /Catalog /Pages 2 0 R >>', b'<< /Type /Pages /Kids [3 0 R] /Count 1 >>',
            None, None]
    names = []
    lines = [b'/Pattern cs']
    whole_page = variant != 'grid'
    if variant == 'page':
        objs.append(b'<< /Type /ExtGState /ca 0.25 >>')
        lines.append(b'/GS gs')
    elif whole_page:
        objs.append(b'<< /Type /ExtGState /ca 0.25 /CA 0.25 >>')
        lines[0] = b'/Pattern cs /Pattern CS /GS gs'
        count = 12 if variant == 'nested' else 40
    gs = len(objs)
    fonts = b''
    if variant == 'text':
        objs.append(b'<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica-Bold >>')
        fonts = b' /Font << /F1 %d 0 R >>' % len(objs)
    if variant == 'image':
        w, h = 800, 1130
        data = bytearray()
        for y in range(h):
            for x in range(w):
                data += bytes(((x * 3) & 255, (y * 5) & 255, ((x ^ y) * 7) & 255))
        objs.append(stream(b'/Type /XObject /Subtype /Image /Width %d /Height %d '
                           b'/ColorSpace /DeviceRGB /BitsPerComponent 8' % (w, h), bytes(data)))
        image = len(objs)
    for i in range(count):
        bbox, steps, matrix = b'[0 0 596 842]', b'/XStep 2876 /YStep 2876', b''
        body = cell_body(i)
        if variant == 'matrix':
            bbox, matrix = b'[0 0 1192 1684]', b' /Matrix [0.5 0 0 -0.5 0 842]'
            body = cell_body(i, 2.0)
        elif variant == 'pagestep':
            steps = b'/XStep 596 /YStep 842'
        elif variant == 'image':
            body = b'q 596 0 0 842 0 0 cm /Im Do Q\n' + body
        objs.append(stream(b'/Type /XObject /Subtype /Form /BBox ' + bbox, body))
        form = len(objs)
        xobjects = b'/Fm0 %d 0 R' % form
        if variant == 'image':
            xobjects += b' /Im %d 0 R' % image
        resources = b'/Resources << /XObject << ' + xobjects + b' >>'
        content = b'/Fm0 Do'
        if variant == 'nested' and i > 0:
            resources += b' /Pattern << /Q %d 0 R >>' % (form - 1)
            content = b'/Pattern cs /Q scn 0 0 596 842 re f /Fm0 Do'
        objs.append(stream(b'/Type /Pattern /PatternType 1 /PaintType 1 /TilingType 1 '
                           b'/BBox ' + bbox + b' ' + steps + matrix + b' ' + resources + b' >>', content))
        names.append(b'/P%d %d 0 R' % (i, len(objs)))
        if variant == 'stroke':
            lines.append(b'/P%d SCN 30 w 0 0 m 596 842 l 596 0 m 0 842 l 20 20 556 802 re S' % i)
        elif variant == 'text':
            lines.append(b'/P%d scn BT /F1 120 Tf 20 %d Td (PATTERN) Tj ET' % (i, 60 + (i * 97) % 700))
        elif whole_page:
            lines.append(b'/P%d scn 0 0 596 842 re f' % i)
        else:
            x, y = (i % 7) * 596 / 7, (i // 7) * 842 / 9
            lines.append(b'/P%d scn %.2f %.2f %.2f %.2f re f' % (i, x, y, 596 / 7, 842 / 9))
    res = b'/Pattern << ' + b' '.join(names) + b' >>'
    if whole_page:
        res += b' /ExtGState << /GS %d 0 R >>' % gs + fonts
    objs[2] = (b'<< /Type /Page /Parent 2 0 R /MediaBox [0 0 596 842] /Contents 4 0 R '
               b'/Resources << ' + res + b' >> >>')
    objs[3] = stream(b'', b'\n'.join(lines))
    pdf(objs, out)

def cid_cff(path, copies=1):
    # The face's CFF made CID-keyed (Adobe-Identity-0, CID = glyph index,
    # one font dictionary), its advance widths in thousandths of the em and
    # its glyph index of each character.
    import io
    from fontTools.ttLib import TTFont
    from fontTools.cffLib import FDArrayIndex, FDSelect, FontDict
    f = TTFont(path)
    cff = f['CFF '].cff
    td = cff.topDictIndex[0]
    order = f.getGlyphOrder()
    upem = f['head'].unitsPerEm
    widths = [round(f['hmtx'][g][0] * 1000 / upem) for g in order]
    index = {g: i for i, g in enumerate(order)}
    cmap = {c: index[g] for c, g in f.getBestCmap().items()}
    n = len(order)
    names = ['.notdef'] + ['cid%05d' % i for i in range(1, n * copies)]
    cs = td.CharStrings
    cs.charStrings = {names[i]: cs.charStrings[order[i % n]] for i in range(n * copies)}
    widths = [widths[i % n] for i in range(n * copies)]
    cmap = {c: g + n * (copies - 1) for c, g in cmap.items()}
    td.charset = names
    td.ROS = ('Adobe', 'Identity', 0)
    td.CIDCount = n * copies
    fda = FDArrayIndex()
    fda.strings = cff.strings
    fda.GlobalSubrs = cff.GlobalSubrs
    fd = FontDict()
    fd.Private = td.Private
    fd.FontMatrix = td.FontMatrix
    fd.FontName = cff.fontNames[0] + '-0'
    fda.append(fd)
    td.FDArray = fda
    sel = FDSelect()
    sel.format = 3
    sel.gidArray = [0] * (n * copies)
    td.FDSelect = sel
    del td.Private
    if hasattr(td, 'Encoding'):
        del td.Encoding
    data = io.BytesIO()
    cff.compile(data, f)
    return cff.fontNames[0], data.getvalue(), widths, cmap

def cid_doc(out, faces, copies=1):
    objs = [b'<< /Type /Catalog /Pages 2 0 R >>', b'<< /Type /Pages /Kids [3 0 R] /Count 1 >>',
            None, None]
    fonts = []
    lines = []
    texts = ['The quick brown fox jumps over the lazy dog, 0123456789 times.',
             'Pack my box with five dozen liquor jugs: (CID-keyed) fonts!']
    for k, path in enumerate(faces):
        name, data, widths, cmap = cid_cff(path, copies)
        objs.append(stream(b'/Subtype /CIDFontType0C', data))
        ff = len(objs)
        objs.append(b'<< /Type /FontDescriptor /FontName /%s /Flags 34 /FontBBox [-200 -300 1200 1000] '
                    b'/ItalicAngle 0 /Ascent 900 /Descent -250 /CapHeight 700 /StemV 80 '
                    b'/FontFile3 %d 0 R >>' % (name.encode(), ff))
        fd = len(objs)
        w = b' '.join(b'%d' % v for v in widths)
        objs.append(b'<< /Type /Font /Subtype /CIDFontType0 /BaseFont /%s '
                    b'/CIDSystemInfo << /Registry (Adobe) /Ordering (Identity) /Supplement 0 >> '
                    b'/FontDescriptor %d 0 R /DW 1000 /W [0 [%s]] >>' % (name.encode(), fd, w))
        cid = len(objs)
        objs.append(b'<< /Type /Font /Subtype /Type0 /BaseFont /%s /Encoding /Identity-H '
                    b'/DescendantFonts [%d 0 R] >>' % (name.encode(), cid))
        fonts.append(b'/F%d %d 0 R' % (k, len(objs)))
        codes = b''.join(b'%04X' % cmap.get(ord(c), 0) for c in texts[k % len(texts)])
        lines.append(b'BT /F%d 18 Tf 56 %d Td <%s> Tj ET' % (k, 760 - 60 * k, codes))
    objs[2] = (b'<< /Type /Page /Parent 2 0 R /MediaBox [0 0 596 842] /Contents 4 0 R '
               b'/Resources << /Font << ' + b' '.join(fonts) + b' >> >> >>')
    objs[3] = stream(b'', b'\n'.join(lines))
    pdf(objs, out)

if __name__ == '__main__':
    kind, out = sys.argv[1], sys.argv[2]
    if kind == 'text':
        text_doc(out, int(sys.argv[3]), [('DejaVuSerif', sys.argv[4]), ('DejaVuSans-Bold', sys.argv[5])])
    elif kind == 'tiles':
        tiles_doc(out)
    elif kind == 'paths':
        paths_doc(out)
    elif kind == 'cell-patterns':
        cell_patterns_doc(out, sys.argv[3] if len(sys.argv) > 3 else 'grid')
    elif kind == 'cid-cff':
        cid_doc(out, sys.argv[3:5], int(sys.argv[5]) if len(sys.argv) > 5 else 1)
    elif kind == 'clip-shapes':
        clip_doc(out, clips=2000, shapes=True)
    else:
        clip_doc(out)
