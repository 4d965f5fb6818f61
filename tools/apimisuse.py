#!/usr/bin/env python3
"""Makes the misuse test's table of calls from the public header.

Usage: apimisuse.py <public header> <calls.inc>

Every public method of TVelmoPDF becomes one line
    VPL_API_CALL(Name, "shape", call)
where the shape names the parameter types in order, a letter each, and the
call passes each parameter the value the test's hostile argument
set holds for that parameter's type, by set (P) and position:
H.I32(P, i), H.F64(P, i), H.U16(P, i), H.Bytes(P, i), H.Stream(P, i),
H.Dc(P, i), H.Printer(P, i), H.Buffer(P, i), H.Progress(P, i),
H.ProgressMessage(P, i). A parameter type the table does not know stops the
build, so a new kind of parameter is given hostile values before its method
goes untested."""
import os
import re
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import apigen  # noqa: E402

# The picker of each parameter type, and the letter that stands for the
# type in a method's shape (its parameter types in order).
PICKERS = {
    "int32_t": ("I32", "i"),
    "double": ("F64", "d"),
    "const std::u16string&": ("U16", "u"),
    "const std::string&": ("Bytes", "b"),
    "TStream&": ("Stream", "s"),
    "HDC": ("Dc", "h"),
    "TPrinter*": ("Printer", "p"),
    "void*": ("Buffer", "v"),
    "TVelmoPDFProgressEvent": ("Progress", "e"),
    "TVelmoPDFProgressMessageEvent": ("ProgressMessage", "m"),
}


def call(decl):
    m = re.match(r"^(.*?)\b(\w+)\s*\((.*)\)\s*(const)?$", decl)
    if not m:
        sys.exit("apimisuse: cannot read '%s'" % decl)
    name, params = m.group(2), m.group(3)
    args, shape = [], ""
    for i, p in enumerate(apigen.split_params(params)):
        pm = re.search(r"(\w+)\s*$", p)
        ptype = " ".join(p[:pm.start()].split())
        if ptype not in PICKERS:
            sys.exit("apimisuse: no hostile values for parameter type '%s' of %s" % (ptype, name))
        picker, letter = PICKERS[ptype]
        args.append("H.%s(P, %d)" % (picker, i))
        shape += letter
    return "VPL_API_CALL(%s, \"%s\", (void)L.%s(%s))\n" % (name, shape, name, ", ".join(args))


def main(argv):
    if len(argv) != 3:
        sys.exit(__doc__)
    note = "// Made by tools/apimisuse.py from include/velmopdf/VelmoPDF.h; do not edit.\n"
    text = note + "".join(call(d) for d in apigen.declarations(argv[1]))
    apigen.write_if_changed(argv[2], text)


if __name__ == "__main__":
    main(sys.argv)
