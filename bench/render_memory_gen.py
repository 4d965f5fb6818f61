# Documents for the memory sets of bench/render_memory.sh: files whose peak
# memory in a page render is ruled by a few large images, not by the page.
#   render_memory_gen.py fax-book <out.pdf> <pages> <body.ttf> <heading.ttf>
#     a long book of text (as render_pages_gen.py text makes it) in which
#     two pages carry a scanned page as a CCITT Group 4 image mask of
#     8992 x 10384 and 9258 x 12259 samples (about 1,200 dpi), drawn over
#     the page
#   render_memory_gen.py jbig2 <out.pdf>
#     eight pages, each a 300-dpi A4 scan of text (2480 x 3506 samples) as
#     JBIG2 data (one generic region in MMR coding), the second page also a
#     2480 x 3506 RGB photograph (Flate) under it
#   render_memory_gen.py smask-page <out.pdf>
#     one page of 80 small RGB images in a grid and a banner image of
#     34862 x 4332 samples with a soft mask of the same size, drawn across
#     the page
#   render_memory_gen.py shading <out.pdf>
#     one page of four large shadings: function-based over a PostScript and
#     over a sampled function, axial over a stitching of exponentials,
#     radial over a sampled function
#   render_memory_gen.py scans <out.pdf> gray|mask [pages]
#     scanned letter pages at 600 dpi, each one CCITT Group 4 image of
#     5100 x 6600 samples drawn over the whole page (four by default), 66
#     lines of text a page:
#     1-bit DeviceGray images (gray), or image masks painted in a dark
#     blue (mask)
# The Group 4 data come from libtiff's tiffcp (libtiff-tools): the page is
# written as an uncompressed one-strip TIFF and compressed to Group 4, and
# the strip is taken out of the file.
import os, struct, subprocess, sys, tempfile, zlib

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from render_pages_gen import pdf, stream, ttf_widths


def scan_rows(w, h, seed, lines=180):
    # Rows of a scanned text page, one bit a pixel, 1 = black, most
    # significant bit first: margins, lines of words whose letters are
    # stems and bars (at about 1,200 dpi with the 180 lines a page), a
    # rule under every tenth line.
    rb = (w + 7) // 8
    blank = bytes(rb)
    margin = rb // 10
    line_h = max(8, h // lines)
    glyph_h = line_h * 6 // 10
    k = seed
    out = bytearray()
    y = 0
    line = 0
    while y < h:
        # One line: words of letters, each letter a 6-byte cell (48 pixels).
        top = bytearray(rb)
        stem = bytearray(rb)
        x = margin
        while x < rb - margin - 8:
            k = (k * 1103515245 + 12345) & 0x7FFFFFFF
            letters = 2 + (k >> 8) % 8
            for _ in range(letters):
                if x + 6 >= rb - margin:
                    break
                k = (k * 1103515245 + 12345) & 0x7FFFFFFF
                top[x:x + 5] = b'\xff\xff\xff\xff\xf0'
                stem[x] = 0xfc
                if (k >> 12) & 1:
                    stem[x + 4] = 0x3f
                else:
                    stem[x + 2] = 0x0f
                x += 6
            x += 3
        rows = []
        for r in range(line_h):
            if r < glyph_h // 8 or (glyph_h // 2 <= r < glyph_h // 2 + glyph_h // 10):
                rows.append(bytes(top))
            elif r < glyph_h:
                rows.append(bytes(stem))
            elif line % 10 == 9 and r == line_h - 2:
                rows.append(bytes([0] * margin + [0xff] * (rb - 2 * margin) + [0] * margin))
            else:
                rows.append(blank)
        for row in rows:
            if y >= h:
                break
            out += row
            y += 1
        line += 1
    return bytes(out)


def tiff_1bit(w, h, data):
    # An uncompressed one-strip TIFF, 1 bit a pixel, 0 = white.
    entries = [(256, 4, 1, w), (257, 4, 1, h), (258, 3, 1, 1), (259, 3, 1, 1), (262, 3, 1, 0),
               (273, 4, 1, 0), (277, 3, 1, 1), (278, 4, 1, h), (279, 4, 1, len(data))]
    ifd_off = 8
    data_off = ifd_off + 2 + 12 * len(entries) + 4
    b = bytearray(b'II*\x00' + struct.pack('<I', ifd_off))
    b += struct.pack('<H', len(entries))
    for tag, typ, cnt, val in entries:
        if tag == 273:
            val = data_off
        if typ == 3:
            b += struct.pack('<HHIHH', tag, typ, cnt, val, 0)
        else:
            b += struct.pack('<HHII', tag, typ, cnt, val)
    b += struct.pack('<I', 0)
    return bytes(b) + data


def tiff_strip(path):
    # The bytes of the one strip of a little-endian TIFF.
    d = open(path, 'rb').read()
    assert d[:2] == b'II'
    off = struct.unpack('<I', d[4:8])[0]
    n = struct.unpack('<H', d[off:off + 2])[0]
    tags = {}
    for i in range(n):
        tag, typ, cnt, val = struct.unpack('<HHII', d[off + 2 + 12 * i:off + 14 + 12 * i])
        if typ == 3 and cnt == 1:
            val &= 0xFFFF
        tags[tag] = (cnt, val)
    assert tags[273][0] == 1, 'more than one strip'
    return d[tags[273][1]:tags[273][1] + tags[279][1]]


def g4(w, h, seed, lines=180):
    # Group 4 data (K -1, no byte alignment) of a scanned page.
    with tempfile.TemporaryDirectory() as t:
        raw, out = os.path.join(t, 'raw.tif'), os.path.join(t, 'g4.tif')
        open(raw, 'wb').write(tiff_1bit(w, h, scan_rows(w, h, seed, lines)))
        subprocess.run(['tiffcp', '-c', 'g4', '-r', str(h), raw, out], check=True)
        return tiff_strip(out)


def jbig2_mmr(w, h, seed):
    # Embedded JBIG2 data (no file header) of one page: page information
    # and an immediate lossless generic region in MMR coding, whose data is
    # the Group 4 coding of the region.
    data = g4(w, h, seed)
    def segment(number, kind, page, body):
        return (struct.pack('>IBB', number, kind, 0) + struct.pack('>B', page) +
                struct.pack('>I', len(body)) + body)
    page_info = struct.pack('>IIIIB', w, h, 0, 0, 0) + struct.pack('>H', 0)
    region = struct.pack('>IIIIB', w, h, 0, 0, 0) + b'\x01' + data
    return segment(0, 48, 1, page_info) + segment(1, 38, 1, region)


def photo(w, h):
    # RGB samples of a smooth picture with some detail, Flate-compressed.
    row_cache = {}
    rows = bytearray()
    for y in range(h):
        key = y // 4
        r = row_cache.get(key)
        if r is None:
            r = bytearray(3 * w)
            for x in range(w):
                v = (x * 7 + y * 3) & 255
                r[3 * x] = 200 + (v >> 3) if (x // 40 + y // 60) % 2 else v
                r[3 * x + 1] = (y * 255 // h)
                r[3 * x + 2] = 255 - ((x ^ y) & 63)
            row_cache = {key: r}
        rows += r
    return zlib.compress(bytes(rows), 6)


def fax_book(out, pages, fonts):
    words = ('the quick brown fox jumps over lazy dog render pages glyph cache outline '
             'compositing raster mask sample text page number chapter section figure '
             'between rather little somewhat quantity measure paragraph').split()
    objs = [b'<< /Type /Catalog /Pages 2 0 R >>', None]
    font_ids = []
    for name, path in fonts:
        data, widths = ttf_widths(path)
        objs.append(stream(b'/Length1 %d' % len(data), data))
        ff = len(objs)
        objs.append(b'<< /Type /FontDescriptor /FontName /%s /Flags 32 /FontBBox [-1000 -400 2000 1200] '
                    b'/ItalicAngle 0 /Ascent 900 /Descent -250 /CapHeight 700 /StemV 80 /FontFile2 %d 0 R >>'
                    % (name.encode(), ff))
        fd = len(objs)
        objs.append(b'<< /Type /Font /Subtype /TrueType /BaseFont /%s /FirstChar 32 /LastChar 126 '
                    b'/Widths [%s] /Encoding /WinAnsiEncoding /FontDescriptor %d 0 R >>'
                    % (name.encode(), b' '.join(b'%d' % w for w in widths), fd))
        font_ids.append(len(objs))
    # The two scans, at pages a third and two thirds in.
    scans = {pages // 3: (8992, 10384), 2 * pages // 3: (9258, 12259)}
    scan_ids = {}
    for p, (w, h) in sorted(scans.items()):
        data = g4(w, h, p)
        objs.append(b'<< /Type /XObject /Subtype /Image /Width %d /Height %d /ImageMask true '
                    b'/BitsPerComponent 1 /Filter /CCITTFaxDecode /DecodeParms << /K -1 /Columns %d '
                    b'/Rows %d >> /Length %d >>\nstream\n' % (w, h, w, h, len(data)) + data +
                    b'\nendstream')
        scan_ids[p] = len(objs)
    kids = []
    k = 0
    for p in range(pages):
        if p in scan_ids:
            res = (b'<< /Font << /F2 %d 0 R >> /XObject << /Scan %d 0 R >> >>'
                   % (font_ids[1], scan_ids[p]))
            content = (b'q 0 0 0.4 rg 612 0 0 792 0 0 cm /Scan Do Q\n'
                       b'BT /F2 10 Tf 72 24 Td (Plate, page %d) Tj ET' % (p + 1))
        else:
            res = b'<< /Font << /F1 %d 0 R /F2 %d 0 R >> >>' % (font_ids[0], font_ids[1])
            lines = [b'BT /F2 14 Tf 72 740 Td (Chapter %d, page %d) Tj ET' % (p // 10 + 1, p + 1),
                     b'BT /F1 10 Tf 12 TL 72 716 Td']
            for _ in range(52):
                s = []
                while sum(len(w) + 1 for w in s) < 92:
                    k = (k * 1103515245 + 12345) & 0x7FFFFFFF
                    s.append(words[(k >> 8) % len(words)])
                lines.append(b'(' + ' '.join(s).encode() + b") '")
            lines.append(b'ET')
            content = b'\n'.join(lines)
        objs.append(stream(b'', content))
        c = len(objs)
        objs.append(b'<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Contents %d 0 R '
                    b'/Resources %s >>' % (c, res))
        kids.append(len(objs))
    objs[1] = b'<< /Type /Pages /Kids [%s] /Count %d >>' % (b' '.join(b'%d 0 R' % i for i in kids),
                                                            len(kids))
    pdf(objs, out)


def jbig2_doc(out):
    w, h = 2480, 3506
    objs = [b'<< /Type /Catalog /Pages 2 0 R >>', None]
    objs.append(b'<< /Type /XObject /Subtype /Image /Width %d /Height %d /ColorSpace /DeviceRGB '
                b'/BitsPerComponent 8 /Filter /FlateDecode /Length %d >>\nstream\n'
                % (w, h, len(pic := photo(w, h))) + pic + b'\nendstream')
    photo_id = len(objs)
    kids = []
    for p in range(8):
        data = jbig2_mmr(w, h, 100 + p)
        objs.append(b'<< /Type /XObject /Subtype /Image /Width %d /Height %d /ColorSpace /DeviceGray '
                    b'/BitsPerComponent 1 /Filter /JBIG2Decode /Length %d >>\nstream\n'
                    % (w, h, len(data)) + data + b'\nendstream')
        img = len(objs)
        if p == 1:
            res = b'<< /XObject << /Scan %d 0 R /Photo %d 0 R >> >>' % (img, photo_id)
            content = b'q 595 0 0 842 0 0 cm /Photo Do Q q 297 0 0 421 0 0 cm /Scan Do Q'
        else:
            res = b'<< /XObject << /Scan %d 0 R >> >>' % img
            content = b'q 595 0 0 842 0 0 cm /Scan Do Q'
        objs.append(stream(b'', content))
        c = len(objs)
        objs.append(b'<< /Type /Page /Parent 2 0 R /MediaBox [0 0 595 842] /Contents %d 0 R '
                    b'/Resources %s >>' % (c, res))
        kids.append(len(objs))
    objs[1] = b'<< /Type /Pages /Kids [%s] /Count %d >>' % (b' '.join(b'%d 0 R' % i for i in kids),
                                                            len(kids))
    pdf(objs, out)


def smask_doc(out):
    # The banner: 34862 x 4332 RGB samples of few colours, its soft mask a
    # smooth ramp with holes; both compress well, as such banners do.
    bw, bh = 34862, 4332
    rgb_row = bytes((x * 3 // 7) & 255 for x in range(3 * bw))
    banner = zlib.compressobj(6)
    parts = [banner.compress(rgb_row) if y % 64 else banner.compress(bytes(3 * bw))
             for y in range(bh)]
    parts.append(banner.flush())
    banner_data = b''.join(parts)
    mask = zlib.compressobj(6)
    ramp = bytes(255 - (x * 255 // bw) for x in range(bw))
    holes = bytes(0 if (x // 500) % 2 else 255 - (x * 255 // bw) for x in range(bw))
    parts = [mask.compress(holes if (y // 300) % 2 else ramp) for y in range(bh)]
    parts.append(mask.flush())
    mask_data = b''.join(parts)
    objs = [b'<< /Type /Catalog /Pages 2 0 R >>', b'<< /Type /Pages /Kids [3 0 R] /Count 1 >>',
            None, None]
    objs.append(b'<< /Type /XObject /Subtype /Image /Width %d /Height %d /ColorSpace /DeviceGray '
                b'/BitsPerComponent 8 /Filter /FlateDecode /Length %d >>\nstream\n'
                % (bw, bh, len(mask_data)) + mask_data + b'\nendstream')
    objs.append(b'<< /Type /XObject /Subtype /Image /Width %d /Height %d /ColorSpace /DeviceRGB '
                b'/BitsPerComponent 8 /SMask 5 0 R /Filter /FlateDecode /Length %d >>\nstream\n'
                % (bw, bh, len(banner_data)) + banner_data + b'\nendstream')
    names = [b'/Banner 6 0 R']
    lines = [b'q 560 0 0 70 18 700 cm /Banner Do Q']
    for i in range(80):
        w, h = 40 + (i % 5) * 8, 30 + (i % 3) * 10
        px = bytearray()
        for y in range(h):
            for x in range(w):
                px += bytes(((x * 255 // w + i * 3) & 255, (y * 255 // h) & 255, (i * 37) & 255))
        objs.append(stream(b'/Type /XObject /Subtype /Image /Width %d /Height %d /ColorSpace /DeviceRGB '
                           b'/BitsPerComponent 8' % (w, h), bytes(px)))
        names.append(b'/I%d %d 0 R' % (i, len(objs)))
        x, y = 20 + (i % 8) * 71, 40 + (i // 8) * 64
        lines.append(b'q 60 0 0 48 %d %d cm /I%d Do Q' % (x, y, i))
    objs[2] = (b'<< /Type /Page /Parent 2 0 R /MediaBox [0 0 595 842] /Contents 4 0 R '
               b'/Resources << /XObject << %s >> >> >>' % b' '.join(names))
    objs[3] = stream(b'', b'\n'.join(lines))
    pdf(objs, out)


def shading_doc(out):
    # One page of shadings filling large areas: function-based shadings over
    # a PostScript function (RGB) and a sampled function of 2 x 2 inputs,
    # an axial shading over a stitching of exponential functions and a
    # radial one over a sampled function of one input.
    ps = b'{ 2 copy mul 3 1 roll exch 0.5 mul exch 0.8 mul }'
    sampled2 = bytes([255, 0, 0, 0, 255, 0, 0, 0, 255, 255, 255, 0])
    sampled1 = bytes(v for i in range(16) for v in (i * 17, 255 - i * 17, (i * 60) & 255))
    objs = [b'<< /Type /Catalog /Pages 2 0 R >>', b'<< /Type /Pages /Kids [3 0 R] /Count 1 >>',
            b'<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Contents 4 0 R '
            b'/Resources << /Shading << /S1 5 0 R /S2 6 0 R /S3 7 0 R /S4 8 0 R >> >> >>',
            stream(b'', b'q 0 396 306 396 re W n /S1 sh Q q 306 396 306 396 re W n /S2 sh Q '
                        b'q 0 0 306 396 re W n /S3 sh Q q 306 0 306 396 re W n /S4 sh Q'),
            b'<< /ShadingType 1 /ColorSpace /DeviceRGB /Domain [0 1 0 1] '
            b'/Matrix [306 0 0 396 0 396] /Function 9 0 R >>',
            b'<< /ShadingType 1 /ColorSpace /DeviceRGB /Domain [0 1 0 1] '
            b'/Matrix [306 0 0 396 306 396] /Function 10 0 R >>',
            b'<< /ShadingType 2 /ColorSpace /DeviceRGB /Coords [0 0 306 396] /Extend [true true] '
            b'/Function << /FunctionType 3 /Domain [0 1] /Bounds [0.4] /Encode [0 1 0 1] '
            b'/Functions [<< /FunctionType 2 /Domain [0 1] /C0 [1 0 0] /C1 [0 1 0] /N 1.7 >> '
            b'<< /FunctionType 2 /Domain [0 1] /C0 [0 1 0] /C1 [0 0 1] /N 0.6 >>] >> >>',
            b'<< /ShadingType 3 /ColorSpace /DeviceRGB /Coords [459 198 10 459 198 250] '
            b'/Extend [true true] /Function 11 0 R >>',
            stream(b'/FunctionType 4 /Domain [0 1 0 1] /Range [0 1 0 1 0 1]', ps, flate=False),
            stream(b'/FunctionType 0 /Domain [0 1 0 1] /Range [0 1 0 1 0 1] /Size [2 2] '
                   b'/BitsPerSample 8', sampled2, flate=False),
            stream(b'/FunctionType 0 /Domain [0 1] /Range [0 1 0 1 0 1] /Size [16] '
                   b'/BitsPerSample 8', sampled1, flate=False)]
    pdf(objs, out)


def scans_doc(out, mask, pages):
    w, h = 5100, 6600
    objs = [b'<< /Type /Catalog /Pages 2 0 R >>', None]
    kids = []
    for p in range(pages):
        data = g4(w, h, 7 + p, 66)
        kind = b'/ImageMask true' if mask else b'/ColorSpace /DeviceGray'
        objs.append(b'<< /Type /XObject /Subtype /Image /Width %d /Height %d %s '
                    b'/BitsPerComponent 1 /Filter /CCITTFaxDecode /DecodeParms << /K -1 /Columns %d '
                    b'/Rows %d >> /Length %d >>\nstream\n' % (w, h, kind, w, h, len(data)) + data +
                    b'\nendstream')
        img = len(objs)
        paint = b'0 0 0.4 rg ' if mask else b''
        objs.append(stream(b'', b'q %s612 0 0 792 0 0 cm /Scan Do Q' % paint))
        c = len(objs)
        objs.append(b'<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Contents %d 0 R '
                    b'/Resources << /XObject << /Scan %d 0 R >> >> >>' % (c, img))
        kids.append(len(objs))
    objs[1] = b'<< /Type /Pages /Kids [%s] /Count %d >>' % (b' '.join(b'%d 0 R' % i for i in kids),
                                                            len(kids))
    pdf(objs, out)


if __name__ == '__main__':
    kind, out = sys.argv[1], sys.argv[2]
    if kind == 'fax-book':
        fax_book(out, int(sys.argv[3]), [('DejaVuSerif', sys.argv[4]), ('DejaVuSans-Bold', sys.argv[5])])
    elif kind == 'jbig2':
        jbig2_doc(out)
    elif kind == 'smask-page':
        smask_doc(out)
    elif kind == 'shading':
        shading_doc(out)
    elif kind == 'scans':
        scans_doc(out, sys.argv[3] == 'mask', int(sys.argv[4]) if len(sys.argv) > 4 else 4)
    else:
        sys.exit('unknown kind ' + kind)
