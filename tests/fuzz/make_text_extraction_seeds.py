#!/usr/bin/env python3
"""Writes the seeds of the text_extraction fuzz target. Most are content
streams over the target's fonts (F1 simple, F2 composite Identity-H); the
last ones are shaped for the funnel half, which reads the same bytes as
settings and runs. Not part of the build; run it by hand when the seeds
change:
  python3 tests/fuzz/make_text_extraction_seeds.py tests/fuzz/seeds/text_extraction
"""
import os
import sys

CONTENT = {
    "hello_world": b"BT /F1 12 Tf 72 700 Td (Hello) Tj 0 -14 Td (World) Tj ET",
    "kerning": b"BT /F1 10 Tf 72 700 Td [(Hel) -300 (lo) 120 (W) -100 (orld)] TJ ET",
    "composite": b"BT /F2 12 Tf 1 0 0 1 72 600 Tm <0024002500260003004400450046> Tj "
                 b"[<0100> -250 <0005>] TJ ET",
    "next_line": b"BT /F1 12 Tf 14 TL 72 700 Td (A) Tj (B) ' 2 1 (C) \" T* (D) Tj "
                 b"0 -20 TD (E) Tj ET",
    "matrix": b"BT /F1 1 Tf 12 0 0 12 72 500 Tm (big) Tj 0 12 -12 0 300 300 Tm (turned) Tj "
              b"3 Tc 5 Tw [(s p a c e d)] TJ ET",
    "colours": b"1 0 0 rg 0.5 g 0 0 1 RG BT /F1 12 Tf (x) Tj 0.2 0.4 0.6 rg (y) Tj ET",
    "graphics": b"q 1 0 0 1 50 50 cm /GS1 gs /CS0 cs 0.3 sc 0 0 m 10 10 l S f* B b* "
                b"/Im1 Do /Sh1 sh Q",
    "inline_image": b"q BI /W 2 /H 1 /BPC 8 /CS /G ID \x00\xff EI Q BT /F1 9 Tf (after) Tj ET",
    "unfinished": b"BT /F1 12 Tf [(a) (b) (c",
    "id_without_ei": b"BT /F1 12 Tf (a) Tj ID (hidden) Tj",
    "breaks": b"BT /F1 12 Tf (a) Tj T* T* T* T* T* (b) Tj T* ( ) Tj T* (c)Tj",
    "marked": b"/Span <</ActualText (x)>> BDC BT /F1 12 Tf <414243> Tj ET EMC",
}


def funnel(header, records):
    return bytes(header) + b"".join(bytes(r) for r in records)


# Value bytes (indexes into the target's table): 0 -> 0, 1 -> 1, 8 -> 72,
# 9 -> 100, 11 -> 200, 12 -> 612, 13 -> 792, 26 -> 80, 27 -> 104, 21 -> 1e15.
def run(x, y, text, kind=0):
    # op, matrix (6), identity flag, text length and text, colour kind and
    # three components, size, x, y, width, height, offsets flag, then one
    # flag per offset (0: even widths).
    body = [0, 1, 0, 0, 1, x, y, 1, len(text)] + list(text) + [kind, 4, 2, 0]
    body += [6, 0, 0, 11, 5, 0] + [0] * (len(text) + 1)
    return body


FUNNEL = {
    "funnel_two_lines": funnel(
        [12, 13, 1, 1, 0, 0, 0],
        [run(8, 26, b"A,B"), run(8, 27, b'say "hi"'), [3], run(11, 26, b"C\rD\n")]),
    "funnel_images_area": funnel(
        [12, 13, 0, 1, 4 | 32 | 16, 8, 8, 9, 13, 11, 11, 8, 13, 11, 11],
        [[2, 7, 9, 8, 8, 11, 8, 11, 11, 8, 11], run(9, 12, b"inside")]),
    "funnel_huge_page": funnel(
        [21, 21, 2, 1, 1 | 2, 0, 0],
        [run(21, 21, b"far"), run(0, 0, b"near")]),
}


def main():
    out = sys.argv[1]
    os.makedirs(out, exist_ok=True)
    for name, data in list(CONTENT.items()) + list(FUNNEL.items()):
        with open(os.path.join(out, name), "wb") as f:
            f.write(data)


if __name__ == "__main__":
    main()
