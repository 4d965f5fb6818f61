"""Writes the seeds of the linearizer target: pages sharing a font and an
image, a page tree of two levels with inherited values, annotations with a
form and an /OpenAction to a page, and outlines the file opens on. The
target also starts from a few of the direct reader's seeds (copied)."""
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from seed_pdf import pdf  # noqa: E402

here = os.path.dirname(os.path.abspath(__file__))
out_dir = os.path.join(here, "seeds", "linearize")
os.makedirs(out_dir, exist_ok=True)


def write(name, data):
    with open(os.path.join(out_dir, name), "wb") as f:
        f.write(data)


image = ("<< /Type /XObject /Subtype /Image /Width 2 /Height 2 /ColorSpace /DeviceGray "
         "/BitsPerComponent 8 >>", "\x00\x40\x80\xff")

# Three pages: the font on all, the image on the last two.
shared = {
    1: "<< /Type /Catalog /Pages 2 0 R >>",
    2: "<< /Type /Pages /Kids [3 0 R 4 0 R 5 0 R] /Count 3 /MediaBox [0 0 200 200] >>",
    3: "<< /Type /Page /Parent 2 0 R /Resources << /Font << /F1 9 0 R >> >> /Contents 6 0 R >>",
    4: "<< /Type /Page /Parent 2 0 R /Resources << /Font << /F1 9 0 R >> "
       "/XObject << /I 10 0 R >> >> /Contents 7 0 R >>",
    5: "<< /Type /Page /Parent 2 0 R /Resources << /Font << /F1 9 0 R >> "
       "/XObject << /I 10 0 R >> >> /Contents 8 0 R >>",
    6: ("<< >>", "BT /F1 9 Tf (one) Tj ET"),
    7: ("<< >>", "BT /F1 9 Tf (two) Tj ET /I Do"),
    8: ("<< >>", "BT /F1 9 Tf (three) Tj ET /I Do"),
    9: "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>",
    10: image,
    11: "<< /Title (shared) >>",
}
write("shared.pdf", pdf(shared, info=11, version="1.4"))

# Two levels, resources and boxes inherited from the nodes.
tree = {
    1: "<< /Type /Catalog /Pages 2 0 R >>",
    2: "<< /Type /Pages /Kids [3 0 R 4 0 R] /Count 3 /MediaBox [0 0 300 300] "
       "/Resources << /Font << /F1 8 0 R >> >> /Rotate 90 >>",
    3: "<< /Type /Pages /Parent 2 0 R /Kids [5 0 R 6 0 R] /Count 2 /CropBox [10 10 290 290] >>",
    4: "<< /Type /Page /Parent 2 0 R /Contents 7 0 R /Rotate 0 >>",
    5: "<< /Type /Page /Parent 3 0 R /Contents 7 0 R >>",
    6: "<< /Parent 3 0 R /Contents [7 0 R 9 0 R] >>",
    7: ("<< >>", "BT /F1 9 Tf (tree) Tj ET"),
    8: "<< /Type /Font /Subtype /Type1 /BaseFont /Courier >>",
    9: ("<< >>", "0 0 m 10 10 l S"),
}
write("tree.pdf", pdf(tree, version="1.5"))

# Annotations, a form and an /OpenAction to the second page.
annots = {
    1: "<< /Type /Catalog /Pages 2 0 R /OpenAction [4 0 R /Fit] "
       "/AcroForm << /Fields [9 0 R] >> >>",
    2: "<< /Type /Pages /Kids [3 0 R 4 0 R] /Count 2 /MediaBox [0 0 200 200] >>",
    3: "<< /Type /Page /Parent 2 0 R /Contents 5 0 R /Annots [7 0 R 8 0 R 9 0 R] >>",
    4: "<< /Type /Page /Parent 2 0 R /Contents 6 0 R /Annots [10 0 R] >>",
    5: ("<< >>", "0 0 1 rg 10 10 50 50 re f"),
    6: ("<< >>", "1 0 0 rg 20 20 50 50 re f"),
    7: "<< /Type /Annot /Subtype /Text /Rect [10 10 30 30] /Popup 8 0 R /P 3 0 R >>",
    8: "<< /Type /Annot /Subtype /Popup /Rect [40 40 90 90] /Parent 7 0 R >>",
    9: "<< /Type /Annot /Subtype /Widget /FT /Tx /T (name) /Rect [10 100 90 120] /P 3 0 R >>",
    10: "<< /Type /Annot /Subtype /Link /Rect [0 0 20 20] /Dest [3 0 R /Fit] >>",
}
write("annotations.pdf", pdf(annots, version="1.6"))

# Outlines the file opens on.
outlines = {
    1: "<< /Type /Catalog /Pages 2 0 R /Outlines 6 0 R /PageMode /UseOutlines >>",
    2: "<< /Type /Pages /Kids [3 0 R 4 0 R] /Count 2 /MediaBox [0 0 200 200] >>",
    3: "<< /Type /Page /Parent 2 0 R /Contents 5 0 R >>",
    4: "<< /Type /Page /Parent 2 0 R /Contents 5 0 R >>",
    5: ("<< >>", "0 0 m 50 50 l S"),
    6: "<< /Type /Outlines /First 7 0 R /Last 8 0 R /Count 2 >>",
    7: "<< /Title (One) /Parent 6 0 R /Next 8 0 R /Dest [3 0 R /Fit] >>",
    8: "<< /Title (Two) /Parent 6 0 R /Prev 7 0 R /A << /S /GoTo /D [4 0 R /Fit] >> >>",
}
write("outlines.pdf", pdf(outlines, version="1.4"))
