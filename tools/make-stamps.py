#!/usr/bin/python3
"""Draws the pictures of the 14 standard rubber stamps and the 28 x 28 pixel
floppy-disk icon of file attachments, once; the results are committed under
resources/data and packed into the engine by tools/resgen. Needs
python3-fonttools and fonts-dejavu-core.

    tools/make-stamps.py /usr/share/fonts/truetype/dejavu/DejaVuSerif-Bold.ttf \
        resources/data

Each stamp picture is page content in a box of 120 x 33 units: a tilted ring
with rounded corners (the frame) and the stamp's words in condensed bold
serif capitals, centred in the frame and tilted with it. Everything is filled
twice with the even-odd rule: first a light gray shadow, then the same shapes
in the stamp's colour, half a unit up and to the left. Lines end with CR LF,
colours have two decimals and coordinates four; only cm, rg, m, l, c, h and
f* occur. The icon is 28 x 28 RGB pixels, 8 bits each, row by row from the
top.
"""
import math
import os
import sys
from decimal import Decimal

from fontTools.pens.basePen import BasePen
from fontTools.pens.boundsPen import BoundsPen
from fontTools.pens.transformPen import TransformPen
from fontTools.ttLib import TTFont

# Stamp number, name, lines of words, colour.
RED = "1.00 0.00 0.00"
GREEN = "0.25 0.95 0.00"
BLUE = "0.00 0.50 1.00"
STAMPS = [
    ("Approved", ["APPROVED"], GREEN),
    ("Experimental", ["EXPERIMENTAL"], BLUE),
    ("NotApproved", ["NOT APPROVED"], RED),
    ("AsIs", ["AS IS"], RED),
    ("Expired", ["EXPIRED"], RED),
    ("NotForPublicRelease", ["NOT FOR", "PUBLIC RELEASE"], RED),
    ("Confidential", ["CONFIDENTIAL"], RED),
    ("Final", ["FINAL"], RED),
    ("Sold", ["SOLD"], BLUE),
    ("Departmental", ["DEPARTMENTAL"], BLUE),
    ("ForComment", ["FOR COMMENT"], GREEN),
    ("TopSecret", ["TOP SECRET"], RED),
    ("Draft", ["DRAFT"], RED),
    ("ForPublicRelease", ["FOR PUBLIC", "RELEASE"], GREEN),
]

SHADOW = "0.80 0.80 0.80"
# The coloured drawing lies this far from the shadow.
SHADOW_SHIFT = (Decimal("0.5561"), Decimal("-0.5157"))

# The frame of the coloured pass: an outer and an inner rounded rectangle,
# one operator a line.
FRAME_OUTER = [
    "6.3111 29.7026 m",
    "113.0613 31.7523 l",
    "116.2054 31.8127 118.8269 29.2799 118.8876 26.1249 c",
    "119.2113 9.2582 l",
    "119.2720 6.1033 116.7494 3.4719 113.6055 3.4115 c",
    "6.8553 1.3618 l",
    "3.7111 1.3014 1.0896 3.8339 1.0290 6.9891 c",
    "0.7053 23.8555 l",
    "0.6446 27.0108 3.1669 29.6422 6.3111 29.7026 c",
]
FRAME_INNER = [
    "8.0161 27.6009 m",
    "111.1368 29.5809 l",
    "114.1384 29.6385 116.1839 27.4833 116.2352 24.8037 c",
    "116.5105 10.4766 l",
    "116.5618 7.7970 114.5999 5.5650 111.5989 5.5071 c",
    "8.4781 3.5271 l",
    "5.4771 3.4696 3.7327 5.6299 3.6811 8.3103 c",
    "3.4061 22.6372 l",
    "3.3545 25.3176 5.0145 27.5431 8.0161 27.6009 c",
]

# The frame rises 2.05 units over 106.75; the lettering is tilted with it
# about the frame's centre.
TILT = math.atan2(2.05, 106.75)
CENTRE = (59.9583, 16.5571)
# Room for the words: the widest line runs from about x 8 to 112.
MAX_WIDTH = 104.0
# Cap heights of a one-line and of a two-line stamp, the gap between two
# lines, the width factor of the condensed letters and the letter spacing
# (in cap heights).
CAP_ONE = 12.4
CAP_TWO = 8.6
LINE_GAP = 2.6
CONDENSE = 0.66
TRACKING = 0.06


def fmt(v):
    s = "%.4f" % v
    return "0.0000" if s == "-0.0000" else s


class ContentPen(BasePen):
    """Collects the outlines as lists of (operator, points) per contour;
    quadratic pieces arrive as cubic ones (BasePen converts them)."""

    def __init__(self, glyph_set):
        super().__init__(glyph_set)
        self.contours = []

    def _moveTo(self, p):
        self.contours.append([("m", [p])])

    def _lineTo(self, p):
        self.contours[-1].append(("l", [p]))

    def _curveToOne(self, p1, p2, p3):
        self.contours[-1].append(("c", [p1, p2, p3]))

    def _closePath(self):
        pass

    def _endPath(self):
        pass


def bounds(glyph_set, name):
    pen = BoundsPen(glyph_set)
    glyph_set[name].draw(pen)
    return pen.bounds


def line_outline(font, text, cap, cx, base_y):
    """The contours of one line of words, upright, centred on cx, with their
    baseline at base_y; returns contours in stamp units."""
    glyph_set = font.getGlyphSet()
    cmap = font.getBestCmap()
    upm = font["head"].unitsPerEm
    cap_units = bounds(glyph_set, "H")[3]
    scale = cap / cap_units
    hmtx = font["hmtx"]
    names = [cmap[ord(ch)] for ch in text]
    track = TRACKING * cap_units
    advances = [hmtx[n][0] for n in names]
    # The line's natural width from the first glyph's ink to the last's.
    total = sum(advances) + track * (len(names) - 1)
    first_lsb = hmtx[names[0]][1]
    last_rsb = advances[-1] - bounds(glyph_set, names[-1])[2]
    ink = total - first_lsb - last_rsb
    xscale = min(CONDENSE, MAX_WIDTH / (ink * scale))
    left = cx - ink * scale * xscale / 2 - first_lsb * scale * xscale
    contours = []
    x = 0.0
    for name, adv in zip(names, advances):
        if name != "space":
            pen = ContentPen(glyph_set)
            t = TransformPen(pen, (scale * xscale, 0, 0, scale, left + x * scale * xscale, base_y))
            glyph_set[name].draw(t)
            contours.extend(pen.contours)
        x += adv + track
    return contours


def rotate(p):
    c, s = math.cos(TILT), math.sin(TILT)
    x, y = p[0] - CENTRE[0], p[1] - CENTRE[1]
    return (CENTRE[0] + x * c - y * s, CENTRE[1] + x * s + y * c)


def group_lines(contours, shift):
    """Content lines of one group of subpaths (the coloured pass's
    coordinates rounded to four decimals, then shifted exactly)."""
    out = []
    for k, contour in enumerate(contours):
        if k > 0:
            out.append("h")
        for op, pts in contour:
            coords = []
            for p in pts:
                q = rotate(p)
                coords.append(str(Decimal(fmt(q[0])) + shift[0]))
                coords.append(str(Decimal(fmt(q[1])) + shift[1]))
            out.append(" ".join(fmt(float(v)) for v in coords) + " " + op)
    return out


def frame_lines(shift):
    out = []
    for k, part in enumerate((FRAME_OUTER, FRAME_INNER)):
        if k > 0:
            out.append("h")
        for line in part:
            *nums, op = line.split()
            out.append(" ".join(fmt(float(Decimal(n) + shift[i % 2]))
                                for i, n in enumerate(nums)) + " " + op)
    return out


def stamp_content(font, lines_of_words, colour):
    groups = []
    if len(lines_of_words) == 1:
        base = CENTRE[1] - CAP_ONE / 2
        groups.append(line_outline(font, lines_of_words[0], CAP_ONE, CENTRE[0], base))
    else:
        top_base = CENTRE[1] + LINE_GAP / 2
        bottom_base = CENTRE[1] - LINE_GAP / 2 - CAP_TWO
        groups.append(line_outline(font, lines_of_words[0], CAP_TWO, CENTRE[0], top_base))
        groups.append(line_outline(font, lines_of_words[1], CAP_TWO, CENTRE[0], bottom_base))
    out = ["1.00000 0.00000 0.00000 1.00000 0.0000 0.0000 cm"]
    zero = (Decimal(0), Decimal(0))
    for rgb, shift in ((SHADOW, SHADOW_SHIFT), (colour, zero)):
        out.append(rgb + " rg")
        out.extend(frame_lines(shift))
        out.append("f*")
        for g in groups:
            out.extend(group_lines(g, shift))
            out.append("f*")
    return ("\r\n".join(out) + "\r\n ").encode("ascii")


def floppy_icon():
    """A floppy disk on a white ground: a dark blue body with a cut corner,
    a metal shutter with its slot at the top and a paper label below."""
    W = H = 28
    white, body, metal, slot, label, ink = (
        (255, 255, 255), (38, 64, 139), (186, 190, 198), (38, 64, 139),
        (250, 250, 244), (120, 128, 150))
    px = [[white] * W for _ in range(H)]
    for y in range(2, 26):
        for x in range(2, 26):
            # The cut corner at the top right.
            if x - y > 21:
                continue
            px[y][x] = body
    for y in range(2, 10):
        for x in range(8, 20):
            px[y][x] = metal
    for y in range(3, 9):
        for x in range(15, 18):
            px[y][x] = slot
    for y in range(14, 25):
        for x in range(5, 23):
            px[y][x] = label
    for y in (17, 20):
        for x in range(7, 21):
            px[y][x] = ink
    return bytes(c for row in px for p in row for c in p)


def main(font_path, out_dir):
    font = TTFont(font_path)
    stamp_dir = os.path.join(out_dir, "stamps")
    os.makedirs(stamp_dir, exist_ok=True)
    for name, words, colour in STAMPS:
        with open(os.path.join(stamp_dir, name + ".txt"), "wb") as f:
            f.write(stamp_content(font, words, colour))
    with open(os.path.join(out_dir, "attachment-icon.rgb"), "wb") as f:
        f.write(floppy_icon())


if __name__ == "__main__":
    if len(sys.argv) != 3:
        sys.exit(__doc__)
    main(sys.argv[1], sys.argv[2])
