#!/usr/bin/env python3
"""Writes the seeds of the merge_copy fuzz target.

Each seed is two documents one after the other (the target cuts its input
before the second "%PDF-" header; a seed of one document is merged with
itself): small files made here, each showing what merge and copy have to
carry over or leave alone. Pairs of small files of the PDF corpus join them
at run time (run_fuzz.sh). Not part of the build; run it by hand when the
seeds change:
  python3 tests/fuzz/make_merge_copy_seeds.py tests/fuzz/seeds/merge_copy
The encrypted seed needs qpdf; without it, it is left out.
"""
import os
import shutil
import subprocess
import sys
import tempfile
import zlib

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from seed_pdf import pdf  # noqa: E402


def flate(text):
    return zlib.compress(text.encode() if isinstance(text, str) else text)


FONT = "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>"


def gaps():
    """Object numbers with a gap below a font that a page uses."""
    return pdf({
        1: "<< /Type /Catalog /Pages 2 0 R >>",
        2: "<< /Type /Pages /Kids [ 3 0 R ] /Count 1 >>",
        3: "<< /Type /Page /Parent 2 0 R /MediaBox [ 0 0 300 200 ] "
           "/Resources << /Font << /F1 120 0 R >> >> /Contents 4 0 R >>",
        4: ("<< /Filter /FlateDecode >>", flate("BT /F1 24 Tf 20 90 Td (gaps) Tj ET")),
        120: FONT,
    })


def links(pages=18):
    """A page run longer than the target copies: page 1 links to the last
    page and to page 2, and the outline names pages 2 and the last."""
    objs = {
        1: "<< /Type /Catalog /Pages 2 0 R /Outlines 3 0 R /PageMode /UseOutlines >>",
        3: "<< /Type /Outlines /First 4 0 R /Last 5 0 R /Count 2 >>",
        6: "<< /Type /Annot /Subtype /Link /Rect [ 10 10 100 40 ] /Border [ 0 0 1 ] "
           "/Dest [ %d 0 R /Fit ] >>" % (100 + 2 * (pages - 1)),
        7: "<< /Type /Annot /Subtype /Link /Rect [ 10 50 100 80 ] "
           "/A << /S /GoTo /D [ 102 0 R /XYZ 0 792 0 ] >> >>",
    }
    last = 100 + 2 * (pages - 1)
    objs[4] = "<< /Title (Second) /Parent 3 0 R /Next 5 0 R /Dest [ 102 0 R /Fit ] >>"
    objs[5] = "<< /Title (Last) /Parent 3 0 R /Prev 4 0 R /Dest [ %d 0 R /Fit ] >>" % last
    kids = []
    for p in range(pages):
        num = 100 + 2 * p
        kids.append("%d 0 R" % num)
        annots = " /Annots [ 6 0 R 7 0 R ]" if p == 0 else ""
        objs[num] = ("<< /Type /Page /Parent 2 0 R /Contents %d 0 R%s >>" % (num + 1, annots))
        objs[num + 1] = ("<< >>", ("0 0 1 rg %d %d 60 60 re f" % (20 + 20 * (p % 20), 700)).encode())
    objs[2] = ("<< /Type /Pages /MediaBox [ 0 0 612 792 ] /Kids [ %s ] /Count %d >>"
               % (" ".join(kids), pages))
    return pdf(objs)


def inherited_boxes():
    """One page under a node that gives its box, rotation and resources,
    one page with no box at all."""
    return pdf({
        1: "<< /Type /Catalog /Pages 2 0 R >>",
        2: "<< /Type /Pages /Kids [ 3 0 R 5 0 R ] /Count 2 >>",
        3: "<< /Type /Pages /Parent 2 0 R /Kids [ 4 0 R ] /Count 1 /MediaBox [ 0 0 300 400 ] "
           "/CropBox [ 10 10 290 390 ] /Rotate 90 /Resources << /Font << /F1 7 0 R >> >> >>",
        4: "<< /Type /Page /Parent 3 0 R /Contents 6 0 R >>",
        5: "<< /Type /Page /Parent 2 0 R /Contents 6 0 R >>",
        6: ("<< >>", b"BT /F1 18 Tf 30 300 Td (inherited) Tj ET 0 0 1 RG 15 15 270 370 re S"),
        7: FONT,
    })


def form(need_appearances=True, name="Name", font="Helv"):
    """A form with one text field whose widget has /MK and an appearance
    with a matrix, a calculation order and form fonts."""
    return pdf({
        1: "<< /Type /Catalog /Pages 2 0 R /AcroForm 5 0 R >>",
        2: "<< /Type /Pages /Kids [ 3 0 R ] /Count 1 >>",
        3: "<< /Type /Page /Parent 2 0 R /MediaBox [ 0 0 400 300 ] /Rotate 180 "
           "/Annots [ 6 0 R ] /Contents 4 0 R >>",
        4: ("<< >>", b"0.9 g 50 100 200 30 re f"),
        5: "<< /Fields [ 6 0 R ] /CO [ 6 0 R ] /NeedAppearances %s "
           "/DR << /Font << /%s 8 0 R >> >> /DA (/%s 12 Tf 0 g) >>"
           % ("true" if need_appearances else "false", font, font),
        6: "<< /Type /Annot /Subtype /Widget /FT /Tx /T (%s) /V (value) /P 3 0 R "
           "/Rect [ 50 100 250 130 ] /F 4 /MK << /R 90 /BG [ 1 1 0 ] >> "
           "/DA (/%s 12 Tf 0 g) /AP << /N 7 0 R >> >>" % (name, font),
        7: ("<< /Type /XObject /Subtype /Form /BBox [ 0 0 30 200 ] /Matrix [ 0 1 -1 0 0 0 ] "
            "/Resources << /Font << /%s 8 0 R >> >> >>" % font,
            ("/Tx BMC q BT /%s 12 Tf 5 10 Td (value) Tj ET Q EMC" % font).encode()),
        8: FONT.replace(">>", "/Name /%s >>" % font),
    })


def rotated_crop_annotations():
    """A page turned by 270 with an offset crop box, a square annotation and
    a widget, and content that restores more states than it saves."""
    return pdf({
        1: "<< /Type /Catalog /Pages 2 0 R /AcroForm << /Fields [ 6 0 R ] >> >>",
        2: "<< /Type /Pages /Kids [ 3 0 R ] /Count 1 >>",
        3: "<< /Type /Page /Parent 2 0 R /MediaBox [ 0 0 620 840 ] /CropBox [ 10 20 610 820 ] "
           "/Rotate 270 /Annots [ 5 0 R 6 0 R ] /Contents [ 4 0 R 8 0 R ] "
           "/Group << /S /Transparency /CS /DeviceRGB >> >>",
        4: ("<< >>", b"Q Q 1 0 0 rg 20 30 100 50 re f q 0 0 1 rg"),
        5: "<< /Type /Annot /Subtype /Square /Rect [ 200 300 300 400 ] /C [ 0 1 0 ] "
           "/P 3 0 R /AP << /N 7 0 R >> >>",
        6: "<< /Type /Annot /Subtype /Widget /FT /Btn /T (Check) /Rect [ 400 500 420 520 ] "
           "/P 3 0 R /MK << /CA (4) >> /AS /Off /AP << /N << /Off 7 0 R /Yes 7 0 R >> >> >>",
        7: ("<< /Type /XObject /Subtype /Form /BBox [ 0 0 100 100 ] /Matrix [ 1 0 0 1 0 0 ] >>",
            b"0 1 0 RG 2 w 1 1 98 98 re S"),
        8: ("<< /Filter [ /FlateDecode ] >>", flate("Q 0 g 300 400 m 500 600 l S")),
    })


def reference_chain(depth=150):
    """A page whose private data starts a chain of references, each link
    also pointing back at the page, and an object that names itself."""
    objs = {
        1: "<< /Type /Catalog /Pages 2 0 R >>",
        2: "<< /Type /Pages /Kids [ 3 0 R ] /Count 1 /MediaBox [ 0 0 200 200 ] >>",
        3: "<< /Type /Page /Parent 2 0 R /Contents 4 0 R /PieceInfo << /Chain 10 0 R >> "
           "/Self 5 0 R >>",
        4: ("<< >>", b"0 0 1 rg 10 10 180 180 re f"),
        5: "<< /Me 5 0 R /Page 3 0 R >>",
    }
    for k in range(depth):
        nxt = "%d 0 R" % (11 + k) if k + 1 < depth else "null"
        objs[10 + k] = "<< /N %s /P 3 0 R >>" % nxt
    return pdf(objs)


def encrypted(source, how):
    """The source file encrypted by qpdf with empty passwords."""
    with tempfile.TemporaryDirectory() as tmp:
        src, dst = os.path.join(tmp, "in.pdf"), os.path.join(tmp, "out.pdf")
        with open(src, "wb") as f:
            f.write(source)
        # RC4 is refused without a word that it is meant.
        weak = ["--allow-weak-crypto"] if "--use-aes=n" in how else []
        cmd = ["qpdf"] + weak + ["--encrypt", "", "owner"] + how + ["--", src, dst]
        subprocess.run(cmd, check=True, stdout=subprocess.DEVNULL)
        with open(dst, "rb") as f:
            return f.read()


def main():
    if len(sys.argv) < 2:
        sys.exit(__doc__)
    out = sys.argv[1]
    os.makedirs(out, exist_ok=True)

    seeds = {
        "gaps+links": gaps() + links(),
        "no-form+form": inherited_boxes() + form(True),
        "form+form": form(False, "First", "Helv") + form(True, "Second", "F0"),
        "rotated-crop-annotations": rotated_crop_annotations(),
        "reference-chain+gaps": reference_chain() + gaps(),
    }
    if shutil.which("qpdf"):
        seeds["rc4+aes256"] = (encrypted(rotated_crop_annotations(), ["128", "--use-aes=n"])
                               + encrypted(form(True), ["256"]))
    else:
        print("qpdf is not installed: the encrypted seed is left out")

    for name, data in sorted(seeds.items()):
        with open(os.path.join(out, name), "wb") as f:
            f.write(data)
        print("%-50s %6d bytes" % (name, len(data)))


if __name__ == "__main__":
    main()
