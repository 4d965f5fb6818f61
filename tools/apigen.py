#!/usr/bin/env python3
"""Makes the two halves of the public class's forwarding from its header.

Usage: apigen.py <public header> <methods.inc> <forward.cpp>

The public header declares the methods of TVelmoPDF, one declaration per
statement, comments in // form. methods.inc receives the same declarations
for the implementation class's body; forward.cpp defines each public method
as a call of the implementation's method of the same name, which turns an
exception that escapes it into an error code and the method's failure
value. Constructors, the destructor, deleted members and constants are left
to the hand-written code. Any declaration the script cannot read stops the build."""
import re
import sys


class TStatement:
    """One statement of the public class: its first line's number in the
    header, the run of // lines directly above it (no blank line between;
    section rules "// ----" are not part of it) and its text on one line."""

    def __init__(self, line, comment, text):
        self.line, self.comment, self.text = line, comment, text


def statements(header):
    text = open(header, encoding="utf-8").read()
    start = text.index("class TVelmoPDF {")
    end = text.index("\nprivate:", start)
    first = text.count("\n", 0, start) + 2
    comment, pending, pending_line = [], [], 0
    for number, line in enumerate(text[text.index("\n", start) + 1:end].split("\n"), first):
        s = line.strip()
        code = re.sub(r"//.*", "", s).strip()
        if not pending:
            if s.startswith("//"):
                if not s.startswith("// ----"):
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
            yield TStatement(pending_line, comment, " ".join(head.split()))
            comment = []
            pending = [tail] if tail.strip() else []


def forwarded(stmt):
    """Whether the generator forwards the statement: not a constant, a
    constructor, the destructor or a deleted member."""
    d = stmt.text
    return not (d.startswith("static constexpr") or "= delete" in d
                or d.startswith("TVelmoPDF(") or d.startswith("~TVelmoPDF("))


def declarations(header):
    for stmt in statements(header):
        d = stmt.text
        if not d or not forwarded(stmt):
            continue
        if "{" in d or "}" in d or "=" in d:
            sys.exit("apigen: cannot forward '%s': declare it without a body or default" % d)
        yield d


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


def forwarder(decl):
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
    return ("%s TVelmoPDF::%s(%s)%s {\n"
            "    try {\n"
            "        return FImpl->%s(%s);\n"
            "    } catch (...) {\n"
            "        FImpl->NoteEscapedException();\n"
            "        %s\n"
            "    }\n"
            "}\n") % (result, name, params, qual, name, ", ".join(names), failed)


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
    decls = list(declarations(argv[1]))
    note = "// Made by tools/apigen.py from include/velmopdf/VelmoPDF.h; do not edit.\n"
    write_if_changed(argv[2], note + "".join("    %s;\n" % d for d in decls))
    cpp = [note, "#include <utility>\n\n#include \"api/VelmoPDFImpl.h\"\n\nnamespace velmo {\n\n"]
    cpp += [forwarder(d) + "\n" for d in decls]
    cpp.append("}  // namespace velmo\n")
    write_if_changed(argv[3], "".join(cpp))


if __name__ == "__main__":
    main(sys.argv)
