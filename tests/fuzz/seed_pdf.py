"""The small PDF writer the seed scripts share."""


def pdf(objects, root=1, info=None, version="1.7"):
    """A whole file: objects maps numbers to their text (bytes or str), or
    to (dictionary text, stream data) for a stream. Numbers left out are
    free entries of the table."""
    out = bytearray(b"%PDF-" + version.encode() + b"\n%\xe2\xe3\xcf\xd3\n")
    offsets = {}
    for num in sorted(objects):
        body = objects[num]
        offsets[num] = len(out)
        out += b"%d 0 obj\n" % num
        if isinstance(body, tuple):
            head, data = body
            head = head.encode() if isinstance(head, str) else head
            data = data.encode() if isinstance(data, str) else data
            if b"/Length" not in head:
                head = head[:-2].rstrip() + b" /Length %d >>" % len(data)
            out += head + b"\nstream\n" + data + b"\nendstream"
        else:
            out += body.encode() if isinstance(body, str) else body
        out += b"\nendobj\n"
    size = max(objects) + 1
    xref = len(out)
    out += b"xref\n0 %d\n" % size
    # Free entries chained in order, so the table is valid with its gaps.
    free = [n for n in range(size) if n not in offsets]
    for n in range(size):
        if n in offsets:
            out += b"%010d 00000 n \n" % offsets[n]
        else:
            later = [f for f in free if f > n]
            out += b"%010d %05d f \n" % (later[0] if later else 0, 65535 if n == 0 else 1)
    trailer = "<< /Size %d /Root %d 0 R" % (size, root)
    if info:
        trailer += " /Info %d 0 R" % info
    out += b"trailer\n" + trailer.encode() + b" >>\nstartxref\n%d\n%%%%EOF\n" % xref
    return bytes(out)
