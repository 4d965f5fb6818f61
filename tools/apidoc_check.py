#!/usr/bin/env python3
"""Checks the public header's promises to its callers.

Usage: apidoc_check.py comments <public header>
       apidoc_check.py constants <public header> <source root>
       apidoc_check.py selftest <public header> <fixture folder>

comments: every public method of TVelmoPDF has a comment, the run of //
lines directly above its declaration (no blank line between; a section rule
"// ----" does not count). Constructors, the destructor, deleted members and
class constants are left out, as the forwarding generator leaves them.

constants: the library's examples (every *.cpp under examples/) and the code
of README.md (its fenced blocks and its inline `code` spans) pass no integer
literal as an argument that takes named constants. Which argument takes
which constants is the table CONSTANT_ARGUMENTS below, by method and
parameter name; a literal anywhere in such an argument is reported, with
the constants of that argument that have its value. The table is checked
against the header: every method and parameter it names exists and every
prefix names at least one constant.

Prints each fault as file:line: message and exits 1 when there is any.

selftest: both checks on planted faults, a header with undocumented methods
(Undocumented.h) and a source root of examples and README code with bare
numbers; what they report must equal the folder's expected.txt."""
import glob
import os
import re
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import apigen  # noqa: E402

# Method.Parameter -> the prefixes of the constants it takes. A prefix names
# the constants that start with it, less those of a longer prefix of this
# table (kRender is the formats, not kRenderOption* or kRenderer*).
CONSTANT_ARGUMENTS = {
    # Units, origin, document information, page boxes.
    "SetMeasurementUnits.MeasurementUnits": ["kUnits"],
    "SetOrigin.Origin": ["kOrigin"],
    "GetInformation.Key": ["kInfo"],
    "SetInformation.Key": ["kInfo"],
    "GetPageBox.BoxType": ["kBox"],
    "GetPageBox.Dimension": ["kDimension"],
    "HasPageBox.BoxType": ["kBox"],
    "SetPageBox.BoxType": ["kBox"],
    "RemovePageBox.BoxType": ["kBox"],
    "SetRenderCropType.NewCropType": ["kBox"],
    "DAGetPageBox.BoxIndex": ["kBox"],
    "DAGetPageBox.Dimension": ["kDimension"],
    "DAHasPageBox.BoxIndex": ["kBox"],
    "DASetPageBox.BoxIndex": ["kBox"],
    "GetViewPortBBox.Dimension": ["kDimension"],
    "GetFormFieldBound.Edge": ["kDimension"],
    # Fonts.
    "AddStandardFont.StandardFontID": ["kStdFont"],
    "AddTrueTypeFont.Embed": ["kEmbed"],
    "SetFormFieldStandardFont.StandardFontID": ["kStdFont"],
    # Text.
    "SetTextAlign.TextAlign": ["kAlign"],
    "SetFormFieldAlignment.Alignment": ["kAlign"],
    "SetTextUnderline.Underline": ["kUnderline"],
    "SetTextHighlight.Highlight": ["kHighlight"],
    "DrawTextBox.Options": ["kTextBox"],
    "DrawRotatedTextBox.Options": ["kTextBox"],
    "DrawRotatedTextBoxEx.Options": ["kTextBox"],
    "DrawTextBoxMatrix.Options": ["kTextBox"],
    "FitTextBox.Options": ["kTextBox", "kFitText"],
    "FitRotatedTextBox.Options": ["kTextBox", "kFitText"],
    "GetPageText.ExtractOptions": ["kTextOption"],
    "ExtractPageTextBlocks.ExtractOptions": ["kTextOption"],
    "DAExtractPageText.Options": ["kTextOption"],
    "DAExtractPageTextBlocks.ExtractOptions": ["kTextOption"],
    "ExtractFilePageText.Options": ["kTextOption"],
    "ExtractFilePageTextBlocks.Options": ["kTextOption"],
    "SetTextExtractionOptions.OptionID": ["kTextExtract"],
    "DASetTextExtractionOptions.OptionID": ["kTextExtract"],
    # Barcodes.
    "DrawBarcode.Barcode": ["kBarcode"],
    "DrawBarcode.Options": ["kBarcodeOption"],
    "GetBarcodeWidth.Barcode": ["kBarcode"],
    # Images and rendering.
    "AddImageFromFile.Options": ["kImageOption"],
    "AddImageFromStream.Options": ["kImageOption"],
    "AddImageFromString.Options": ["kImageOption"],
    "AddImageFromFileOffset.Options": ["kImageOption"],
    "RenderPageToFile.Options": ["kRender"],
    "RenderPageToStream.Options": ["kRender"],
    "RenderPageToString.Options": ["kRender"],
    "RenderDocumentToFile.Options": ["kRender"],
    "DARenderPageToFile.Options": ["kRender"],
    "DARenderPageToStream.Options": ["kRender"],
    "DARenderPageToString.Options": ["kRender"],
    "SetRenderOptions.OptionID": ["kRenderOption"],
    "SetGDIPlusOptions.OptionID": ["kGDIPlusOption"],
    "SelectRenderer.RendererID": ["kRenderer"],
    # Destinations.
    "NewDestination.DestType": ["kDest"],
    "SetDestProperties.DestType": ["kDest"],
    "SetOpenActionDestinationFull.DestType": ["kDest"],
    "SetOutlineDestinationFull.DestType": ["kDest"],
    "SetOutlineRemoteDestination.DestType": ["kDest"],
    "AddLinkToFileEx.DestType": ["kDest"],
    "AddRelativeLinkToFileEx.DestType": ["kDest"],
    "GetDestValue.ValueKey": ["kDestValue"],
    "SetDestValue.ValueKey": ["kDestValue"],
    # Form fields and tables.
    "NewFormField.FieldType": ["kField"],
    "NewChildFormField.FieldType": ["kField"],
    "SetTableCellAlignment.NewCellAlignment": ["kCell"],
    "SetTableCellBorderColor.BorderIndex": ["kBorder"],
    "SetTableCellBorderColorCMYK.BorderIndex": ["kBorder"],
    "SetTableCellBorderWidth.BorderIndex": ["kBorder"],
    "SetTableCellPadding.BorderIndex": ["kBorder"],
    "SetTableBorderColor.BorderIndex": ["kBorder"],
    "SetTableBorderColorCMYK.BorderIndex": ["kBorder"],
    "SetTableBorderWidth.BorderIndex": ["kBorder"],
}


def public_statements(header):
    return [s for s in apigen.statements(header) if s.text and apigen.forwarded(s)]


def check_comments(header):
    faults = []
    for stmt in public_statements(header):
        if not stmt.comment:
            faults.append((header, stmt.line, "no comment: %s" % stmt.text))
    return faults


def header_constants(header):
    text = open(header, encoding="utf-8").read()
    return {m.group(1): int(m.group(2), 0) for m in re.finditer(
        r"inline constexpr int32_t (k\w+) = (-?\w+);", text)}


def parameter_names(header):
    """Method -> its parameter names in order (the first declaration of an
    overloaded name)."""
    out = {}
    for stmt in public_statements(header):
        m = re.match(r"^(.*?)\b(\w+)\s*\((.*)\)\s*(const)?$", stmt.text)
        if m and m.group(2) not in out:
            out[m.group(2)] = [re.search(r"(\w+)\s*$", p).group(1)
                               for p in apigen.split_params(m.group(3))]
    return out


def constant_positions(header):
    """Method -> {argument position: [constant names]}, from the table; a
    table entry the header does not bear out stops the check."""
    constants = header_constants(header)
    params = parameter_names(header)
    prefixes = {p for ps in CONSTANT_ARGUMENTS.values() for p in ps}
    groups = {}
    for prefix in prefixes:
        longer = [q for q in prefixes if q != prefix and q.startswith(prefix)]
        groups[prefix] = [n for n in constants if n.startswith(prefix)
                          and not any(n.startswith(q) for q in longer)]
    table, errors = {}, []
    for key, names in CONSTANT_ARGUMENTS.items():
        method, param = key.split(".")
        if method not in params or param not in params[method]:
            errors.append("table: %s names no parameter of the header" % key)
            continue
        for prefix in names:
            if not groups[prefix]:
                errors.append("table: %s: no constant %s*" % (key, prefix))
        table.setdefault(method, {})[params[method].index(param)] = [
            n for p in names for n in groups[p]]
    return table, constants, errors


def blank_out(code):
    """The code with comments, string and character literals replaced by
    spaces (newlines kept), so that offsets and line numbers stay."""
    out = []
    i, n = 0, len(code)
    while i < n:
        c = code[i]
        if code.startswith("//", i):
            j = code.find("\n", i)
            j = n if j < 0 else j
        elif code.startswith("/*", i):
            j = code.find("*/", i + 2)
            j = n if j < 0 else j + 2
        elif c in "\"'":
            j = i + 1
            while j < n and code[j] != c and code[j] != "\n":
                j += 2 if code[j] == "\\" else 1
            j += 1
        else:
            out.append(c)
            i += 1
            continue
        out.append(re.sub(r"[^\n]", " ", code[i:j]))
        i = j
    return "".join(out)


def arguments(code, start):
    """The arguments of the call whose "(" is at start: (offset, text) each."""
    args, depth, begin = [], 0, start + 1
    for i in range(start, len(code)):
        c = code[i]
        if c in "([{":
            depth += 1
        elif c in ")]}":
            depth -= 1
            if depth == 0:
                args.append((begin, code[begin:i]))
                return args
        elif c == "," and depth == 1:
            args.append((begin, code[begin:i]))
            begin = i + 1
    return args


LITERAL = re.compile(r"(?<![\w.])(0[xX][0-9a-fA-F]+|\d+)(?![\w.])")


def check_code(path, first_line, code, table, constants):
    faults = []
    code = blank_out(code)
    calls = re.compile(r"(?<![\w:])(?:\w+::)*(%s)\s*\(" % "|".join(sorted(table)))
    for m in calls.finditer(code):
        for position, (offset, text) in enumerate(arguments(code, m.end() - 1)):
            names = table[m.group(1)].get(position)
            if not names:
                continue
            for lit in LITERAL.finditer(text):
                value = int(lit.group(1), 0)
                same = [n for n in names if constants[n] == value]
                line = first_line + code.count("\n", 0, offset + lit.start())
                faults.append((path, line, "%s argument %d: bare number %s; name it (%s)" % (
                    m.group(1), position + 1, lit.group(1),
                    ", ".join(same) if same else "one of " + ", ".join(names))))
    return faults


def readme_code(text):
    """(first line, code) of each fenced block and inline code span."""
    out, fence, lines = [], None, text.split("\n")
    for number, line in enumerate(lines, 1):
        if fence is not None:
            if line.strip().startswith("```"):
                out.append((fence, "\n".join(lines[fence - 1:number - 1])))
                fence = None
            continue
        if line.strip().startswith("```"):
            fence = number + 1
            continue
        for span in re.finditer(r"`([^`]+)`", line):
            out.append((number, span.group(1)))
    return out


def check_constants(header, root):
    table, constants, faults = constant_positions(header)
    faults = [(header, 0, e) for e in faults]
    for path in sorted(glob.glob(os.path.join(root, "examples", "**", "*.cpp"), recursive=True)):
        faults += check_code(path, 1, open(path, encoding="utf-8").read(), table, constants)
    readme = os.path.join(root, "README.md")
    for first, code in readme_code(open(readme, encoding="utf-8").read()):
        faults += check_code(readme, first, code, table, constants)
    return faults


def report(faults, base=None):
    return "".join("%s:%d: %s\n" % (os.path.relpath(path, base) if base else path, line, message)
                   for path, line, message in faults)


def selftest(header, fixtures):
    found = report(check_comments(os.path.join(fixtures, "Undocumented.h")) +
                   check_constants(header, fixtures), fixtures)
    expected = open(os.path.join(fixtures, "expected.txt"), encoding="utf-8").read()
    if found == expected:
        return 0
    sys.stdout.write("expected:\n%sfound:\n%s" % (expected, found))
    return 1


def main(argv):
    if len(argv) == 4 and argv[1] == "selftest":
        return selftest(argv[2], argv[3])
    if len(argv) == 3 and argv[1] == "comments":
        faults = check_comments(argv[2])
    elif len(argv) == 4 and argv[1] == "constants":
        faults = check_constants(argv[2], argv[3])
    else:
        sys.exit(__doc__)
    sys.stdout.write(report(faults))
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
