#!/usr/bin/env python3
"""Makes the two halves of the public class's forwarding from its header.

Usage: apigen.py <public header> <fallback table> <methods.inc> <forward.cpp>
       apigen.py selftest <public header> <fallback table>

The public header declares the methods of TVelmoPDF, one declaration per
statement, comments in // form. methods.inc receives the same declarations
for the implementation class's body; forward.cpp defines each public method
as a call of the implementation's method of the same name, which turns an
exception that escapes it into an error code and the method's failure
value. Every call that is not one of the content writer's own first brings
the selected document's open page up to date (api/OpenPage.h). Constructors,
the destructor, deleted members and constants are left to the hand-written
code. Any declaration the script cannot read stops the build.

What each method does when it fails is read from the fallback table
(tools/api-fallbacks.txt): whether the forwarder clears the error code on
entry, the code an exception that escapes the method gives, the code a
failure of the caller's own stream gives, and the failure value. The build
stops when a method of the header is missing from the table, when the table
names a method the header does not declare, or when a row does not fit its
method (a stream code for a method that takes no stream, or none for one
that does; a failure value of the wrong kind; a code the header does not
name)."""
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


class TFallback:
    """One row of the fallback table."""

    def __init__(self, line, clear, code, stream, failure):
        self.line, self.clear, self.code, self.stream, self.failure = line, clear, code, stream, failure


def error_constants(header):
    """The header's named error codes: number -> name."""
    text = open(header, encoding="utf-8").read()
    return {int(v): n for n, v in re.findall(r"inline constexpr int32_t (kError\w+) = (\d+);", text)}


def fallbacks(path, constants):
    """The table's rows by method name. Columns: method, clear|keep, the
    code of an escaping exception (a number, "kind": by what was raised,
    "none": no code), the code of a failure of the caller's stream (a number,
    "reading/writing" when the two differ, or "-" for a method that takes no
    stream), the failure value."""
    rows = {}
    for number, line in enumerate(open(path, encoding="utf-8"), 1):
        s = line.split("#", 1)[0].split()
        if not s:
            continue
        where = "%s:%d" % (path, number)
        if len(s) != 5:
            sys.exit("apigen: %s: a row has five columns: method clear code stream failure" % where)
        name, clear, code, stream, failure = s
        if name in rows:
            sys.exit("apigen: %s: %s is listed twice" % (where, name))
        if clear not in ("clear", "keep"):
            sys.exit("apigen: %s: '%s' is neither clear nor keep" % (where, clear))
        for value in [code] + stream.split("/", 1):
            if value not in ("kind", "none", "-") and (not value.isdigit() or int(value) not in constants):
                sys.exit("apigen: %s: %s is no error code of the header" % (where, value))
        if code == "-" or stream in ("kind", "none"):
            sys.exit("apigen: %s: code is a number, kind or none; stream a number or -" % where)
        rows[name] = TFallback(where, clear == "clear", code, stream, failure)
    return rows


def code_constant(value, constants):
    if value == "kind":
        return "TVelmoPDFImpl::kCodeByKind"
    if value in ("none", "-"):
        return "kErrorNone"
    return constants[int(value)]


def forwarder(stmt, row, constants):
    decl = stmt.text
    m = re.match(r"^(.*?)\b(\w+)\s*\((.*)\)\s*(const)?$", decl)
    if not m:
        sys.exit("apigen: cannot read '%s'" % decl)
    result, name, params, const = m.group(1).strip(), m.group(2), m.group(3), m.group(4)
    names, streams, stream_names = [], [], []
    for p in split_params(params):
        pm = re.search(r"(\w+)\s*$", p)
        if not pm or pm.group(1) == p:
            sys.exit("apigen: parameter without a name in '%s'" % decl)
        if re.match(r"^TStream\s*&", p):
            # The caller's stream is seen through a stream that tells its
            # failures from the engine's.
            streams.append("        TCallerStream Caller%s(%s);\n" % (pm.group(1), pm.group(1)))
            stream_names.append(pm.group(1))
            names.append("Caller%s" % pm.group(1))
        else:
            names.append("std::forward<decltype(%s)>(%s)" % (pm.group(1), pm.group(1)))
    if bool(streams) != (row.stream != "-"):
        sys.exit("apigen: %s: %s %s: its stream code must be %s" %
                 (row.line, name, "takes a stream" if streams else "takes no stream",
                  "a number" if streams else "-"))
    kinds = {"void": ("-",), "std::string": ('""',), "std::u16string": ('""',),
             "HDC": ("null",), "TPrinter*": ("null",)}
    allowed = kinds.get(result)
    if allowed is None:
        ok = re.match(r"^-?\d+(\.\d+)?$", row.failure) is not None
    else:
        ok = row.failure in allowed
    if not ok:
        sys.exit("apigen: %s: '%s' is no failure value for %s's %s" % (row.line, row.failure, name, result))
    qual = " const" if const else ""
    failed = {"-": "return;", '""': "return {};", "null": "return nullptr;"}.get(
        row.failure, "return %s;" % row.failure)
    clear = "    FImpl->FLastErrorCode = kErrorNone;\n" if row.clear else ""
    reading, writing = (row.stream.split("/", 1) * 2)[:2]
    settle = "        SettleOpenPage(*FImpl);\n" if settles(stmt) else ""
    # No exception leaves the public class: one that gets this far is
    # recorded as the code the table gives the method, and the method
    # gives its failure value.
    call = "FImpl->%s(%s)" % (name, ", ".join(names))
    if streams:
        # A failure of the caller's stream that the engine took for an
        # answer fails the call all the same.
        passed = "".join("        Caller%s.PassOnFailure();\n" % n for n in stream_names)
        if result == "void":
            body = "        %s;\n%s" % (call, passed)
        else:
            body = "        auto Result = %s;\n%s        return Result;\n" % (call, passed)
    else:
        body = "        return %s;\n" % call
    return ("%s TVelmoPDF::%s(%s)%s {\n"
            "%s"
            "    try {\n"
            "%s"
            "%s"
            "%s"
            "    } catch (...) {\n"
            "        FImpl->NoteEscapedException(%s, %s, %s);\n"
            "        %s\n"
            "    }\n"
            "}\n") % (result, name, params, qual, clear, settle, "".join(streams), body,
                       code_constant(row.code, constants), code_constant(reading, constants),
                       code_constant(writing, constants), failed)


def method_name(decl):
    m = re.match(r"^(.*?)\b(\w+)\s*\((.*)\)\s*(const)?$", decl)
    if not m:
        sys.exit("apigen: cannot read '%s'" % decl)
    return m.group(2)


def write_if_changed(path, text):
    try:
        if open(path, encoding="utf-8").read() == text:
            return
    except OSError:
        pass
    with open(path, "w", encoding="utf-8") as f:
        f.write(text)


def checked(header, table):
    """The header's declarations, their names, the table's rows and the
    forwarders, or the build's stop."""
    stmts = list(forwarded_statements(header))
    decls = [s.text for s in stmts]
    constants = error_constants(header)
    rows = fallbacks(table, constants)
    names = [method_name(d) for d in decls]
    # A renamed section or method would quietly make its calls settle.
    gone = [s for s in sorted(WRITER_SECTIONS) if not any(d.section == s for d in stmts)]
    gone += sorted((WRITER_METHODS | WRITER_SECTION_SETTLING) - set(names))
    if gone:
        sys.exit("apigen: the header has no section or method called '%s'" % gone[0])
    missing = [n for n in names if n not in rows]
    if missing:
        sys.exit("apigen: %s: no fallback for %s" % (table, ", ".join(missing)))
    extra = sorted(set(rows) - set(names))
    if extra:
        sys.exit("apigen: %s: %s declared by no method of the header" % (table, ", ".join(extra)))
    return decls, names, [forwarder(s, rows[n], constants) for s, n in zip(stmts, names)]


def selftest(header, table):
    """Plants each fault in a copy of the table: each must stop the build
    with its own message; the table as it is must pass."""
    import os
    import tempfile
    text = open(table, encoding="utf-8").read()
    checked(header, table)
    faults = [
        ("a method left out", lambda t: re.sub(r"(?m)^LoadFromFile .*\n", "", t),
         "no fallback for LoadFromFile"),
        ("a method that does not exist", lambda t: t + "NoSuchMethod keep kind - 0\n",
         "NoSuchMethod declared by no method"),
        ("a stream method without its stream code",
         lambda t: re.sub(r"(?m)^(SaveToStream\s+\S+\s+\S+\s+)\S+", r"\g<1>-", t),
         "SaveToStream takes a stream"),
        ("a stream code for a method without a stream",
         lambda t: re.sub(r"(?m)^(SaveToFile\s+\S+\s+\S+\s+)\S+", r"\g<1>903", t),
         "SaveToFile takes no stream"),
        ("a code the header does not name",
         lambda t: re.sub(r"(?m)^(LoadFromFile\s+\S+\s+)\S+", r"\g<1>444", t),
         "444 is no error code"),
        ("a failure value of the wrong kind",
         lambda t: re.sub(r"(?m)^(SaveToString(\s+\S+){3}\s+)\S+$", r"\g<1>0", t),
         "'0' is no failure value for SaveToString"),
    ]
    failed = []
    for what, plant, expected in faults:
        with tempfile.NamedTemporaryFile("w", suffix=".txt", delete=False, encoding="utf-8") as f:
            f.write(plant(text))
        try:
            checked(header, f.name)
            failed.append("%s: passed" % what)
        except SystemExit as e:
            if expected not in str(e.code):
                failed.append("%s: %s" % (what, e.code))
        finally:
            os.unlink(f.name)
    if failed:
        sys.exit("apigen selftest:\n" + "\n".join(failed))


def main(argv):
    if len(argv) == 4 and argv[1] == "selftest":
        selftest(argv[2], argv[3])
        return
    if len(argv) != 5:
        sys.exit(__doc__)
    decls, names, forwarders = checked(argv[1], argv[2])
    note = "// Made by tools/apigen.py from include/velmopdf/VelmoPDF.h; do not edit.\n"
    write_if_changed(argv[3], note + "".join("    %s;\n" % d for d in decls))
    cpp = [note, "#include <utility>\n\n#include \"api/CallerStream.h\"\n#include \"api/OpenPage.h\"\n#include \"api/VelmoPDFImpl.h\"\n\nnamespace velmo {\n\n"]
    cpp += [f + "\n" for f in forwarders]
    cpp.append("}  // namespace velmo\n")
    write_if_changed(argv[4], "".join(cpp))


if __name__ == "__main__":
    main(sys.argv)
