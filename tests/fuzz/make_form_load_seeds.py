#!/usr/bin/env python3
"""Writes the seeds of the form_load fuzz target: small files with forms,
each showing one thing the form code has to read, build or flatten. The
second argument, a count, also writes a form of that many text fields
(used by bench/forms.sh; not a seed). Not part of the build; run it by hand
when the seeds change:
  python3 tests/fuzz/make_form_load_seeds.py tests/fuzz/seeds/form_load
  python3 tests/fuzz/make_form_load_seeds.py OUT_DIR 2000
"""
import os
import sys
import zlib

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from seed_pdf import pdf  # noqa: E402


HELV = "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>"
ZADB = "<< /Type /Font /Subtype /Type1 /BaseFont /ZapfDingbats >>"


def form_doc(fields, annots, extra, need=True, form_extra=""):
    """One page (object 3) with the widgets annots, the form's /Fields
    fields, Helv as object 4 and ZaDb as object 5, objects from 10 on."""
    objs = {
        1: "<< /Type /Catalog /Pages 2 0 R /AcroForm 6 0 R >>",
        2: "<< /Type /Pages /Kids [ 3 0 R ] /Count 1 >>",
        3: "<< /Type /Page /Parent 2 0 R /MediaBox [ 0 0 400 400 ] /Annots [ %s ] >>"
           % " ".join("%d 0 R" % a for a in annots),
        4: HELV,
        5: ZADB,
        6: "<< /Fields [ %s ] /NeedAppearances %s /DR << /Font << /Helv 4 0 R /ZaDb 5 0 R >> >> "
           "/DA (/Helv 0 Tf 0 g) %s >>"
           % (" ".join("%d 0 R" % f for f in fields), "true" if need else "false", form_extra),
    }
    objs.update(extra)
    return pdf(objs)


def widget(rest, rect="20 20 180 40"):
    return "<< /Type /Annot /Subtype /Widget /P 3 0 R /Rect [ %s ] /F 4 %s >>" % (rect, rest)


def every_kind():
    """Text with two kids, comb, multi-line, a radio group of three, a check
    box, list and combo with [export display] options, push button and an
    unsigned signature field."""
    return form_doc(
        [10, 13, 14, 15, 19, 20, 21, 22, 23],
        [11, 12, 13, 14, 16, 17, 18, 19, 20, 21, 22, 23],
        {
            10: "<< /FT /Tx /T (name) /V (Ann) /Kids [ 11 0 R 12 0 R ] /DA (/Helv 12 Tf 0 g) >>",
            11: widget("/Parent 10 0 R /T (first) /Q 1", "20 360 180 380"),
            12: widget("/Parent 10 0 R /T (second) /Q 2 /MK << /R 90 /BG [ 1 1 0 ] >>",
                       "200 300 220 380"),
            13: widget("/FT /Tx /T (comb) /Ff 16777216 /MaxLen 5 /V (12345) "
                       "/DA (/Helv 0 Tf 0 0 1 rg)", "20 330 120 350"),
            14: widget("/FT /Tx /T (notes) /Ff 4096 /V (one\\rtwo three four five six seven) "
                       "/DA (/Helv 9 Tf 0 g) /MK << /BC [ 0 0 1 ] >> /BS << /W 2 /S /D >>",
                       "20 250 180 320"),
            15: "<< /FT /Btn /T (choice) /Ff 49152 /V /b /Kids [ 16 0 R 17 0 R 18 0 R ] >>",
            16: widget("/Parent 15 0 R /AS /Off /MK << /CA (l) >> /AP << /N << /a 30 0 R /Off 31 0 R >> >>",
                       "20 220 35 235"),
            17: widget("/Parent 15 0 R /AS /b /MK << /CA (l) >> /AP << /N << /b 30 0 R /Off 31 0 R >> >>",
                       "40 220 55 235"),
            18: widget("/Parent 15 0 R /AS /Off /MK << /CA (l) >>", "60 220 75 235"),
            19: widget("/FT /Btn /T (agree) /V /Yes /AS /Yes /DA (/ZaDb 0 Tf 0 g) "
                       "/MK << /CA (4) >> /AP << /N << /Yes 30 0 R /Off 31 0 R >> >>",
                       "20 190 32 202"),
            20: widget("/FT /Ch /T (list) /Ff 2097152 /Opt [ [ (a) (Apple) ] [ (b) (Banana) ] (c) ] "
                       "/V [ (a) (c) ] /I [ 0 2 ] /DA (/Helv 10 Tf 0 g)", "20 120 120 180"),
            21: widget("/FT /Ch /T (combo) /Ff 393216 /Opt [ [ (x) (Ex) ] [ (y) (Why) ] ] /V (y) "
                       "/DA (/Helv 10 Tf 0 g)", "140 160 240 180"),
            22: widget("/FT /Btn /T (push) /Ff 65536 /MK << /CA (Go) /BG [ 0.8 ] >> "
                       "/DA (/Helv 10 Tf 0 g)", "140 120 200 140"),
            23: widget("/FT /Sig /T (sign)", "220 20 380 60"),
            30: ("<< /Type /XObject /Subtype /Form /BBox [ 0 0 15 15 ] >>", "0 g 2 2 11 11 re f"),
            31: ("<< /Type /XObject /Subtype /Form /BBox [ 0 0 15 15 ] >>", ""),
        })


def loops():
    """A /Kids chain back to an ancestor, a /Parent loop, an inherited /FT
    and /V from a parent that is its own grandchild."""
    return form_doc(
        [10, 20],
        [12, 21],
        {
            10: "<< /FT /Tx /T (a) /V (inherited) /Kids [ 11 0 R ] >>",
            11: "<< /Parent 10 0 R /T (b) /Kids [ 12 0 R 10 0 R ] >>",
            12: widget("/Parent 11 0 R /T (c)"),
            20: "<< /T (p) /Parent 21 0 R /Kids [ 21 0 R ] >>",
            21: widget("/Parent 20 0 R /T (q) /FT /Ch /Opt [ (one) (two) ] /V (two)"),
        })


def page_tree():
    """Pages in a 2-5-1 tree with fields on pages 1 and 8, widgets without /P."""
    objs = {
        1: "<< /Type /Catalog /Pages 2 0 R /AcroForm 6 0 R >>",
        2: "<< /Type /Pages /Kids [ 7 0 R 8 0 R ] /Count 8 >>",
        4: HELV,
        6: "<< /Fields [ 40 0 R 41 0 R ] /DR << /Font << /Helv 4 0 R >> >> /DA (/Helv 0 Tf 0 g) >>",
        7: "<< /Type /Pages /Parent 2 0 R /Kids [ 10 0 R 11 0 R ] /Count 2 >>",
        8: "<< /Type /Pages /Parent 2 0 R /Kids [ 12 0 R 13 0 R 14 0 R 15 0 R 9 0 R ] /Count 6 >>",
        9: "<< /Type /Pages /Parent 8 0 R /Kids [ 16 0 R ] /Count 1 >>",
    }
    for n in range(10, 17):
        parent = 7 if n < 12 else 9 if n == 16 else 8
        annots = " /Annots [ 40 0 R ]" if n == 10 else " /Annots [ 41 0 R ]" if n == 16 else ""
        objs[n] = "<< /Type /Page /Parent %d 0 R /MediaBox [ 0 0 200 200 ]%s >>" % (parent, annots)
    objs[40] = ("<< /Type /Annot /Subtype /Widget /FT /Tx /T (one) /V (first page) "
                "/Rect [ 10 10 150 30 ] /DA (/Helv 0 Tf 0 g) >>")
    objs[41] = ("<< /Type /Annot /Subtype /Widget /FT /Btn /T (eight) /V /On /AS /On "
                "/Rect [ 10 10 30 30 ] /MK << /CA (8) /R 270 >> >>")
    return pdf(objs)


def odd_values():
    """Values of the wrong kind, a text value in a stream, UTF-16 names,
    an /Opt that is no array, a /Fields that is a dictionary in a /CO."""
    return form_doc(
        [10, 11, 12, 13],
        [10, 11, 12, 13],
        {
            10: widget("/FT /Tx /T <FEFF00E9004E> /V 42 /DV /Name /MaxLen -3 /Q 7 /DA (12 Tf)"),
            11: widget("/FT /Tx /T (stream) /V 20 0 R /DA (/Nope 400 Tf 1 0 0 0 k)"),
            12: widget("/FT /Ch /T (opt) /Opt 5 /V [ 1 (x) ] /Ff 131072 /DA (/Helv -2 Tf)"),
            13: widget("/FT /Btn /T (radio) /Ff 32768 /V (string) /AS /Missing "
                       "/MK << /CA (u) /R 45 >> /AP << /N 5 >>", "0 0 0 0"),
            20: ("<< >>", "streamed value"),
        },
        need=False, form_extra="/CO << /A 1 >>")


def main():
    if len(sys.argv) < 2:
        sys.exit(__doc__)
    out = sys.argv[1]
    os.makedirs(out, exist_ok=True)
    if len(sys.argv) > 2:
        count = int(sys.argv[2])
        write(os.path.join(out, "fields-%d.pdf" % count), many_fields(count))
        return
    seeds = {
        "every-kind": every_kind(),
        "loops": loops(),
        "page-tree": page_tree(),
        "odd-values": odd_values(),
    }
    for name, data in sorted(seeds.items()):
        write(os.path.join(out, name), data)


def many_fields(count):
    """count text fields on pages of 40, every one with a value, the form
    asking for appearances."""
    per_page = 40
    pages = (count + per_page - 1) // per_page
    objs = {
        1: "<< /Type /Catalog /Pages 2 0 R /AcroForm 6 0 R >>",
        4: HELV,
    }
    first_page = 10
    first_field = first_page + pages
    kids = []
    fields = []
    for p in range(pages):
        page = first_page + p
        kids.append("%d 0 R" % page)
        annots = []
        for k in range(min(per_page, count - p * per_page)):
            n = p * per_page + k
            obj = first_field + n
            fields.append("%d 0 R" % obj)
            annots.append("%d 0 R" % obj)
            y = 760 - k * 18
            objs[obj] = ("<< /Type /Annot /Subtype /Widget /FT /Tx /T (field%d) /V (value %d) "
                         "/P %d 0 R /Rect [ 50 %d 300 %d ] /F 4 /DA (/Helv 0 Tf 0 g) >>"
                         % (n, n, page, y, y + 16))
        objs[page] = ("<< /Type /Page /Parent 2 0 R /MediaBox [ 0 0 612 792 ] /Annots [ %s ] >>"
                      % " ".join(annots))
    objs[2] = "<< /Type /Pages /Kids [ %s ] /Count %d >>" % (" ".join(kids), pages)
    objs[6] = ("<< /Fields [ %s ] /NeedAppearances true /DR << /Font << /Helv 4 0 R >> >> "
               "/DA (/Helv 0 Tf 0 g) >>" % " ".join(fields))
    return pdf(objs)


def write(path, data):
    with open(path, "wb") as f:
        f.write(data)
    print("%-50s %6d bytes" % (path, len(data)))


if __name__ == "__main__":
    main()
