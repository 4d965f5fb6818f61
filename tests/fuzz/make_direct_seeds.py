"""Writes the seeds of the direct-access targets: small files with a
classic table, with a cross-reference stream and an object stream, with junk
before the header, with an update, encrypted by qpdf at each strength (when
qpdf is installed); and encryption values for the security target."""
import os
import struct
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from seed_pdf import pdf  # noqa: E402

here = os.path.dirname(os.path.abspath(__file__))
reader_dir = os.path.join(here, "seeds", "direct_reader")
security_dir = os.path.join(here, "seeds", "direct_security")
os.makedirs(reader_dir, exist_ok=True)
os.makedirs(security_dir, exist_ok=True)


def write(folder, name, data):
    with open(os.path.join(folder, name), "wb") as f:
        f.write(data)


objects = {
    1: "<< /Type /Catalog /Pages 2 0 R /AcroForm << /Fields [6 0 R] >> >>",
    2: "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
    3: "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 200] /Contents 4 0 R >>",
    4: ("<< >>", "BT /F1 12 Tf (Hello) Tj ET"),
    5: "<< /Title (A title) >>",
    6: "<< /FT /Sig /T (sig1) /Type /Annot /Subtype /Widget >>",
}
classic = pdf(objects, info=5)
write(reader_dir, "classic.pdf", classic)
write(reader_dir, "junk_before_header.pdf", b"J" * 40 + classic)

# Page trees for the document over the reader: two levels with inherited
# boxes, a catalog pointing straight at a page, and a tree whose kids lead
# back up.
write(reader_dir, "page_tree.pdf", pdf({
    1: "<< /Type /Catalog /Pages 2 0 R >>",
    2: "<< /Type /Pages /Kids [3 0 R 4 0 R] /Count 4 /MediaBox [0 0 612 792] >>",
    3: "<< /Type /Pages /Parent 2 0 R /Kids [5 0 R 6 0 R] /Count 2 >>",
    4: "<< /Type /Pages /Parent 2 0 R /Kids [7 0 R 8 0 R] /Count 2 /Rotate 90 >>",
    5: "<< /Type /Page /Parent 3 0 R >>",
    6: "<< /Type /Page /Parent 3 0 R /MediaBox [0 0 100 200] >>",
    7: "<< /Type /Page /Parent 4 0 R /CropBox 10 0 R >>",
    8: "<< /Type /Page /Parent 4 0 R >>",
    9: "<< /Title (Tree) >>",
    10: "[10 10 90 90]",
}, info=9))
write(reader_dir, "page_root.pdf", pdf({
    1: "<< /Type /Catalog /Pages 2 0 R >>",
    2: "<< /Type /Page /Contents 3 0 R /MediaBox [0 0 300 300] >>",
    3: ("<< >>", "0 0 m 10 10 l S"),
}))
write(reader_dir, "page_cycle.pdf", pdf({
    1: "<< /Type /Catalog /Pages 2 0 R >>",
    2: "<< /Type /Pages /Kids [2 0 R 3 0 R] /Count 3 >>",
    3: "<< /Type /Pages /Parent 2 0 R /Kids [2 0 R 4 0 R] /Count 2 >>",
    4: "<< /Type /Page /Parent 4 0 R >>",
}))


def xref_stream_file():
    out = bytearray(b"%PDF-1.7\n")
    offs = {}
    head = b"2 0 3 45 "
    data = b"<< /Type /Pages /Kids [3 0 R] /Count 1 >>\n   " [:45]
    data = data.ljust(45) + b"<< /Type /Page /Parent 2 0 R /MediaBox [0 0 9 9] >>"
    objstm = head + data
    for num, body in [(1, b"<< /Type /Catalog /Pages 2 0 R >>"),
                      (4, b"<< /Type /ObjStm /N 2 /First %d /Length %d >>\nstream\n"
                       % (len(head), len(objstm)) + objstm + b"\nendstream")]:
        offs[num] = len(out)
        out += b"%d 0 obj\n" % num + body + b"\nendobj\n"
    xref = len(out)
    rows = [(0, 0, 65535), (1, offs[1], 0), (2, 4, 0), (2, 4, 1), (1, offs[4], 0),
            (1, xref, 0)]
    table = b"".join(struct.pack(">BIH", t, a, b) for t, a, b in rows)
    out += (b"5 0 obj\n<< /Type /XRef /Size 6 /W [1 4 2] /Root 1 0 R /Length %d >>\nstream\n"
            % len(table) + table + b"\nendstream\nendobj\n")
    out += b"startxref\n%d\n%%%%EOF\n" % xref
    return bytes(out)


write(reader_dir, "xref_stream.pdf", xref_stream_file())

update = bytearray(classic)
prev = int(classic[classic.rfind(b"startxref") + 10:].split()[0])
at = len(update)
update += b"5 0 obj\n<< /Title (Changed) >>\nendobj\n"
x = len(update)
update += (b"xref\n5 1\n%010d 00000 n \ntrailer\n<< /Size 7 /Root 1 0 R /Info 5 0 R /Prev %d >>\n"
           b"startxref\n%d\n%%%%EOF\n" % (at, prev, x))
write(reader_dir, "update.pdf", bytes(update))

if subprocess.run(["which", "qpdf"], capture_output=True).returncode == 0:
    with tempfile.TemporaryDirectory() as tmp:
        src = os.path.join(tmp, "in.pdf")
        with open(src, "wb") as f:
            f.write(classic)
        for name, args in [("rc4_40", ["40"]), ("rc4_128", ["128", "--use-aes=n"]),
                           ("aes_128", ["128", "--use-aes=y"]), ("aes_256_r5", ["256", "--force-R5"]),
                           ("aes_256_r6", ["256"])]:
            dst = os.path.join(tmp, name + ".pdf")
            subprocess.run(["qpdf", "--allow-weak-crypto", "--encrypt", "", "owner"] + args +
                           ["--", src, dst], check=False)
            with open(dst, "rb") as f:
                write(reader_dir, name + ".pdf", f.read())

# Security: V, R, length index, flags, P; then O, U, OE, UE, Perms, ID,
# user and owner passwords.
for i, (v, r, length, flags) in enumerate([(1, 2, 0, 0), (2, 3, 2, 0), (4, 4, 6, 1),
                                           (5, 5, 3, 1), (5, 6, 3, 1), (2, 3, 1, 2)]):
    header = bytes([v, r, length, flags]) + struct.pack("<i", -4)
    fields = [b"O" * 32, b"U" * 32, b"E" * 32, b"F" * 32, b"P" * 16, b"0123456789abcdef",
              b"user", b"owner"]
    write(security_dir, "values_%d" % i, header + b"\0".join(fields))
