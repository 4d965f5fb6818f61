#!/usr/bin/env python3
"""Checks that every public method of the library's class has a comment.

Usage: apidoc_check.py <public header>

A method's comment is the run of // lines directly above its declaration
(no blank line between). Constructors, the destructor, deleted members and
constants are left out, as the forwarding generator leaves them. Prints
each method without one and exits 1 when there is any."""
import sys


def undocumented(header):
    text = open(header, encoding="utf-8").read()
    start = text.index("class TVelmoPDF {")
    end = text.index("\nprivate:", start)
    lines = text[start:end].split("\n")[1:]
    commented = False
    statement = None
    found = []
    for number, line in enumerate(lines, text[:start].count("\n") + 2):
        s = line.strip()
        if statement is None:
            if s.startswith("//"):
                commented = True
                continue
            if not s or s == "public:":
                commented = False
                continue
            statement = (number, s, commented)
        if ";" in s:
            first_line, first, had = statement
            statement = None
            commented = False
            if (first.startswith("static constexpr") or "= delete" in s
                    or first.startswith("TVelmoPDF(") or first.startswith("~TVelmoPDF(")):
                continue
            if not had:
                found.append((first_line, first))
    return found


def main(argv):
    if len(argv) != 2:
        sys.exit(__doc__)
    missing = undocumented(argv[1])
    for number, first in missing:
        print("%s:%d: no comment: %s" % (argv[1], number, first))
    return 1 if missing else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
