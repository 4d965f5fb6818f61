#!/usr/bin/env python3
"""Makes the two halves of the public class's forwarding from its header.

Usage: apigen.py <public header> <methods.inc> <forward.cpp>

The public header declares the methods of TVelmoPDF, one declaration per
statement, comments in // form. methods.inc receives the same declarations
for the implementation class's body; forward.cpp defines each public method
as a call of the implementation's method of the same name, which turns an
exception that escapes it into an error code and the method's failure
value. Every call that is not one of the content writer's own first brings
the selected document's open page up to date (api/OpenPage.h). Constructors,
the destructor, deleted members and constants are left to the hand-written
code. Any declaration the script cannot read stops the build."""
import re
import sys


class TStatement:
    """One statement of the public class: its first line's number in the
    header, the run of // lines directly above it (no blank line between;
    section rules "// ----" are not part of it), its text on one line and
    the title of the section rule above it."""

    def __init__(self, line, comment, text, section=""):
        self.line, self.comment, self.text = line, comment, text
        self.section = section


def statements(header):
    text = open(header, encoding="utf-8").read()
    start = text.index("class TVelmoPDF {")
    end = text.index("\nprivate:", start)
    first = text.count("\n", 0, start) + 2
    comment, pending, pending_line, section = [], [], 0, ""
    for number, line in enumerate(text[text.index("\n", start) + 1:end].split("\n"), first):
        s = line.strip()
        code = re.sub(r"//.*", "", s).strip()
        if not pending:
            if s.startswith("//"):
                if s.startswith("// ----"):
                    section = s.strip("/ -")
                else:
                    comment.append(s[2:].strip())
                continue
            if not code or code == "public:":
                comment = []
                continue
            pending_line = number
        pending.append(code)
        while ";" in " ".join(pending):
            joined = " ".join(pending)
            head, tail = joined.split(";", 1)
            yield TStatement(pending_line, comment, " ".join(head.split()), section)
            comment = []
            pending = [tail] if tail.strip() else []


def forwarded(stmt):
    """Whether the generator forwards the statement: not a constant, a
    constructor, the destructor or a deleted member."""
    d = stmt.text
    return not (d.startswith("static constexpr") or "= delete" in d
                or d.startswith("TVelmoPDF(") or d.startswith("~TVelmoPDF("))


# Sections whose methods only set the content writer's state, measure with
# it or draw through it. Drawing stays in the writer's buffer between them:
# copying the page's content after each would make a page of n calls cost n
# squared. Every other method settles the open page first, so that nothing
# reads a page short of what was drawn on it; a method added anywhere else
# settles without anyone having to remember it.
WRITER_SECTIONS = {
    "Fonts (selection)",
    "Text state, drawing and measuring",
    "HTML text",
    "Barcodes",
    "Vector drawing and the metafile canvas",
}
# Methods of those sections that make or fill a page rather than draw on it.
WRITER_SECTION_SETTLING = {"LoadFromCanvasDC", "NewPageFromCanvasDC"}
# Methods of other sections that set the writer's state or choose what it
# draws next, often called between drawing calls.
WRITER_METHODS = {
    "SetFillColorSep", "SetLineColorSep", "SetTransparency", "SetBlendMode", "SetOverprint",
    "SetFillShader", "SetLineShader", "SetFillTilingPattern", "SelectImage",
}


def method_name(decl):
    m = re.match(r"^(.*?)\b(\w+)\s*\(", decl)
    return m.group(2) if m else ""


def settles(stmt):
    """Whether the forwarder brings the open page up to date before the call:
    every method but the content writer's own (its sections' and any Draw*
    method, which draws on the open page through it)."""
    name = method_name(stmt.text)
    if name.startswith("Draw") or name in WRITER_METHODS:
        return False
    return stmt.section not in WRITER_SECTIONS or name in WRITER_SECTION_SETTLING


def forwarded_statements(header):
    for stmt in statements(header):
        d = stmt.text
        if not d or not forwarded(stmt):
            continue
        if "{" in d or "}" in d or "=" in d:
            sys.exit("apigen: cannot forward '%s': declare it without a body or default" % d)
        yield stmt


def declarations(header):
    for stmt in forwarded_statements(header):
        yield stmt.text


def split_params(params):
    out, depth, cur = [], 0, ""
    for ch in params:
        if ch in "<([":
            depth += 1
        elif ch in ">)]":
            depth -= 1
        if ch == "," and depth == 0:
            out.append(cur.strip())
            cur = ""
        else:
            cur += ch
    if cur.strip():
        out.append(cur.strip())
    return out


def forwarder(stmt):
    decl = stmt.text
    m = re.match(r"^(.*?)\b(\w+)\s*\((.*)\)\s*(const)?$", decl)
    if not m:
        sys.exit("apigen: cannot read '%s'" % decl)
    result, name, params, const = m.group(1).strip(), m.group(2), m.group(3), m.group(4)
    names = []
    for p in split_params(params):
        pm = re.search(r"(\w+)\s*$", p)
        if not pm or pm.group(1) == p:
            sys.exit("apigen: parameter without a name in '%s'" % decl)
        names.append("std::forward<decltype(%s)>(%s)" % (pm.group(1), pm.group(1)))
    qual = " const" if const else ""
    # No exception leaves the public class: one that gets this far is
    # recorded as an error code and the method gives its failure value.
    failed = "return;" if result == "void" else "return {};"
    settle = "        SettleOpenPage(*FImpl);\n" if settles(stmt) else ""
    return ("%s TVelmoPDF::%s(%s)%s {\n"
            "    try {\n"
            "%s"
            "        return FImpl->%s(%s);\n"
            "    } catch (...) {\n"
            "        FImpl->NoteEscapedException();\n"
            "        %s\n"
            "    }\n"
            "}\n") % (result, name, params, qual, settle, name, ", ".join(names), failed)


def write_if_changed(path, text):
    try:
        if open(path, encoding="utf-8").read() == text:
            return
    except OSError:
        pass
    with open(path, "w", encoding="utf-8") as f:
        f.write(text)


def main(argv):
    if len(argv) != 4:
        sys.exit(__doc__)
    decls = list(forwarded_statements(argv[1]))
    # A renamed section or method would quietly make its calls settle.
    names = {method_name(d.text) for d in decls}
    missing = [s for s in WRITER_SECTIONS if not any(d.section == s for d in decls)]
    missing += sorted((WRITER_METHODS | WRITER_SECTION_SETTLING) - names)
    if missing:
        sys.exit("apigen: the header has no section or method called '%s'" % missing[0])
    note = "// Made by tools/apigen.py from include/velmopdf/VelmoPDF.h; do not edit.\n"
    write_if_changed(argv[2], note + "".join("    %s;\n" % d.text for d in decls))
    cpp = [note, "#include <utility>\n\n#include \"api/OpenPage.h\"\n"
           "#include \"api/VelmoPDFImpl.h\"\n\nnamespace velmo {\n\n"]
    cpp += [forwarder(d) + "\n" for d in decls]
    cpp.append("}  // namespace velmo\n")
    write_if_changed(argv[3], "".join(cpp))


if __name__ == "__main__":
    main(sys.argv)
