#!/usr/bin/env python3
"""Lists the engine's functions that common work runs, for the linker to put
together at the front of the code.

A process maps its program's code in blocks of 64 KB around each page it
runs, so functions a run needs that lie spread over the 3.5 MB of the engine's
code make it map most of it: a direct-access save ran 240 KB of functions and
mapped 2.1 MB. Put together, they map about what they are.

What it does: runs the Release benchmark programs of a build (open and save
by direct access, text extraction (raw text from the text funnel, option 8,
and the content-stream extractor, option 0, as bench/text_extraction.sh
runs them), page drawing to PNG and, through the public class, to BMP,
images to PDF) under
callgrind on a sample of files, takes the names of the functions each run
entered, finds the section each of them was compiled into (objdump -t of the
build's static libraries), and writes those section names to
cmake/hot-sections.txt, from which CMake makes a linker script (Release
builds). Order: the work the most processes do first (opening a file, which
every road does, then saving, text, drawing (to PNG, or to BMP through the
public class), images), and inside each, the functions most runs entered
first, so a run maps the front of its block.

A function added since the list was made is simply linked where it would be
without the list, and one renamed or removed leaves a name that matches
nothing: the list then quietly loses what it saves (a direct-access count
keeps 0.6 MB of the engine's code resident with it, 2.3 MB without). So
--check BUILD fails when a name of the list no longer names a function of
the engine's sources, in any build that reads the list (Release: a section
per function) or has debug information (the sanitized test build); the
test build.hot_list_current runs it, and tools/run after its Release build.
Release builds of one code differ in part of what they hold: whether the
sources are compiled in unity batches and how much the optimizer inlines
decide whether a function local to a source, a standard template, a copy
the optimizer made (.constprop.N, .isra.N), the cold part of a function or
a source's start-up code is a section of its own (of the 2,588 names of
the list, made from the benchmarks' build, the sanitized test build lacks
937). A name of the engine that every build shows (a
function of a namespace or class, not local) must be there; a name of the
other kinds missing from the build is stale when what every build has of
it is gone: an engine name it is spelt with (namespace, class, function)
that no source spells any more, the same function now built under another
signature, or the source file of a start-up section. --selftest BUILD
plants such names and fails unless the check reports each (CTest
build.hot_list_check_fails). Make the list again when the check fails, or
when the code has moved much (the startup and direct-access benchmarks
show it in their memory).

    tools/hot-code.py [--build build/bench] [--files N] [--jobs N] [corpus folder]
    tools/hot-code.py --check BUILD [--list FILE] [-v]
    tools/hot-code.py --selftest BUILD [--list FILE]
"""

import argparse
import collections
import concurrent.futures
import os
import re
import shutil
import subprocess
import sys
import tempfile

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
# Each road and the place of its functions in the list: a page drawn
# through the public class is the same drawing, so its functions join those
# of the drawing road, ordered with them by how many runs entered them;
# behind the drawing's rarest functions, a BMP page's common ones would
# share their 64 KB blocks with code few runs need. The two text options
# (raw text from the text funnel, the content-stream extractor) share
# their road the same way: a run of either enters most of the other's
# functions (reading the page's content and fonts).
ROAD_GROUP = {"open": 0, "save": 1, "text": 2, "text-0": 2, "render": 3, "render-bmp": 3,
              "images": 4}
ROADS = list(ROAD_GROUP)


def sample_files(corpus, count, max_bytes):
    pdfs = []
    for folder, _, names in os.walk(corpus):
        for name in names:
            if name.lower().endswith(".pdf"):
                path = os.path.join(folder, name)
                if os.path.getsize(path) <= max_bytes:
                    pdfs.append(path)
    pdfs.sort()
    if not pdfs:
        return []
    step = max(1, len(pdfs) // count)
    return pdfs[::step][:count]


def sample_images():
    found = []
    for folder, _, names in os.walk(os.path.join(ROOT, "tests", "data")):
        for name in sorted(names):
            if name.lower().endswith((".png", ".jpg", ".jpeg", ".bmp", ".tif", ".tiff", ".gif")):
                found.append(os.path.join(folder, name))
    found.sort()
    return found[:12]


def runs(bench, files, images, work):
    out = []
    for i, f in enumerate(files):
        out.append(("open", [bench + "/bench_direct_access", "count", f]))
        out.append(("save", [bench + "/bench_direct_access", "save", f, f"{work}/save{i}.pdf"]))
        out.append(("text", [bench + "/bench_text_extraction", "8", f, "1", "3"]))
        out.append(("text-0", [bench + "/bench_text_extraction", "0", f, "1", "3"]))
        os.makedirs(f"{work}/png{i}", exist_ok=True)
        out.append(("render", [bench + "/bench_render_pages", f, "1", "3", "72", f"{work}/png{i}"]))
        # The same pages through the public class, as uncompressed pages are
        # asked for (VPL_RENDER_RAW=bmp).
        out.append(("render-bmp", [bench + "/bench_render_pages", f, "1", "3", "72", f"{work}/png{i}"]))
    for i in range(0, len(images), 3):
        os.makedirs(f"{work}/img{i}", exist_ok=True)
        out.append(("images", [bench + "/bench_image_files_to_pdf", f"{work}/img{i}"] + images[i:i + 3]))
    return out


SHARED_SECTIONS = {".text.unlikely", ".text.startup", ".text.hot", ".text.exit"}
# The start-up code of a unity batch is named after the batch, not after
# any source, so the list could not say whether it is still current (the
# check calls it stale), and another grouping of the sources names it
# otherwise. Left out, it stays with the other start-up sections, which the
# linker puts together beside the program's main.
UNITY_STARTUP = re.compile(r"^\.text\.startup\._GLOBAL__sub_I_unity_\d+_\w+\.\w+$")
NAME_LINE = re.compile(r"^c?fn=\(\d+\) (.+)$")


def entered(job):
    road, argv, work, index = job
    out = f"{work}/cg{index}.out"
    try:
        env = dict(os.environ, VPL_RENDER_RAW="bmp") if road == "render-bmp" else None
        subprocess.run(["valgrind", "--tool=callgrind", "--demangle=no", "--dump-instr=no",
                        f"--callgrind-out-file={out}"] + argv,
                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, timeout=600, env=env)
    except subprocess.TimeoutExpired:
        pass
    names = set()
    if os.path.exists(out):
        with open(out, errors="replace") as f:
            for line in f:
                m = NAME_LINE.match(line)
                if m:
                    names.add(re.sub(r"'\d+$", "", m.group(1).strip()))
        os.remove(out)
    return road, names


def sections_of(build):
    """Symbol name -> the names of the sections it is defined in."""
    where = collections.defaultdict(set)
    # The engine's own: a test-support library linked into a benchmark
    # program is no part of what users link, and --check would call its
    # sections stale.
    for path in engine_archives(build):
        text = subprocess.run(["objdump", "-t", path], capture_output=True, text=True).stdout
        for line in text.splitlines():
            # 0000000000000000 g     F .text._ZN...C2Ev	00000000000000a2 _ZN...C1Ev
            parts = line.split()
            if "F" not in parts[1:4] or len(parts) < 5:
                continue
            section, name = parts[parts.index("F", 1) + 1], parts[-1]
            # A section of its own (.text.<name>, .text.startup.<name>, ...);
            # the shared ones (.text, .text.unlikely, ...) would take with
            # them everything else compiled into them.
            if section.startswith(".text.") and section not in SHARED_SECTIONS \
                    and not UNITY_STARTUP.match(section):
                where[name].add(section)
    return where


def engine_archives(build):
    found = []
    for folder, _, names in os.walk(build):
        # The tests' own support libraries are no part of the engine.
        if os.path.basename(folder) == "tests" or "/tests/" in folder + "/":
            continue
        found += [os.path.join(folder, n) for n in names
                  if n.startswith("libvpl_") and n.endswith(".a")]
    return sorted(found)


LIST_ENTRY = re.compile(r"^\.text\.(?:(unlikely|startup|exit|hot)\.)?(.+)$")
# Suffixes of the copies the optimizer makes of a function.
CLONE = re.compile(r"(\.(constprop|isra|part|cold|lto_priv|localalias)(\.\d+)?)+$")
# The variants of one constructor or destructor (complete, base, deleting,
# the debug information's unified one) are one source function.
VARIANT = re.compile(r"([CD])[0-4](?=E)")
MANGLED = re.compile(rb"_Z[A-Za-z0-9_.$]+")


def source_function(name):
    return VARIANT.sub(r"\1x", CLONE.sub("", name))


def checkable(prefix, name):
    """Whether every build of the code shows the function under this name,
    whatever it inlined and however it grouped the sources: a function of
    the engine with a name outside its source (not a local entity, not in an
    anonymous namespace), not one of the standard library's templates, not
    a start-up section of the compiler's own, not a copy the optimizer made
    and not the cold part of a function it split."""
    if prefix is not None or not name.startswith("_Z") or CLONE.search(name):
        return False
    if name.startswith("_ZZ") or "_GLOBAL__N_" in name:
        return False
    return not re.match(r"_ZN?K?St|_ZSt|_ZNKSt", name)


DEMANGLED = {}


def demangled(names):
    """Mangled name -> its demangled form (one c++filt for those not seen
    before)."""
    names = set(names)
    new = sorted(names - DEMANGLED.keys())
    if new:
        out = subprocess.run(["c++filt"], input="\n".join(new) + "\n", capture_output=True,
                             text=True, check=True).stdout.splitlines()
        DEMANGLED.update(zip(new, out))
    return {n: DEMANGLED[n] for n in names}


def without_parameters(text):
    """A demangled function's qualified name without its parameter list
    (velmo::A::B(int) const -> velmo::A::B)."""
    text = re.sub(r"( const| volatile| &&| &)+$", "", text.strip())
    if not text.endswith(")"):
        return text
    depth = 0
    for i in range(len(text) - 1, -1, -1):
        if text[i] == ")":
            depth += 1
        elif text[i] == "(":
            depth -= 1
            if depth == 0:
                return text[:i]
    return text


ENGINE_NAME = re.compile(r"\bvelmo::(?:[A-Za-z_]\w*::)*[A-Za-z_]\w*")


def engine_identifiers(text):
    """The engine's own names in a demangled name: the namespaces, classes
    and functions under velmo:: (operator names aside)."""
    text = text.replace("(anonymous namespace)::", "")
    found = set()
    for chain in ENGINE_NAME.findall(text):
        found.update(p for p in chain.split("::")[1:] if not p.startswith("operator"))
    return found


def source_words():
    """Every identifier the engine's sources and headers spell, and the
    names of its source files."""
    words, files = set(), set()
    for top in ENGINE_FOLDERS + ("include",):
        for folder, _, names in os.walk(os.path.join(ROOT, top)):
            for n in names:
                if n.endswith((".cpp", ".c", ".h", ".hpp", ".inc")):
                    files.add(n)
                    with open(os.path.join(folder, n), errors="replace") as f:
                        words.update(re.findall(r"[A-Za-z_]\w*", f.read()))
    return words, files


ENGINE_FOLDERS = ("api", "app", "codecs", "content", "core", "direct", "document", "fonts",
                  "forms", "platform", "render", "resources", "skin")


BUILT = {}


def built_functions(symbols):
    """The identifiers and source files of the sources, and the functions a
    build holds, demangled, with and without their parameters (made once
    for a build's symbols)."""
    if id(symbols) not in BUILT:
        words, files = source_words()
        plain = {CLONE.sub("", s) for s in symbols if s.startswith("_Z")}
        names_of = demangled(plain)
        built = set(names_of.values())
        BUILT[id(symbols)] = (words, files, built, {without_parameters(d) for d in built})
    return BUILT[id(symbols)]


def stale_entries(entries, sections, names, symbols, per_function):
    """The entries of the list that no longer name a function of the code.

    sections: the section names of the build's engine objects; symbols: the
    mangled names its objects define or describe, names: the same as source
    functions (source_function). An entry names a function of this build when it is
    one of its sections (per_function) or, for a function every build shows
    under its own name, when the build defines or describes that function.
    Other entries may be missing from one build and not another of the same
    code (the grouping of sources in unity batches and the optimizer's
    inlining decide whether a local function, a standard template, a copy
    with a numbered suffix, a cold part or a source's start-up code is a
    section of its own), so one missing here is stale when what any build
    of the code has of it is gone: the source file of a start-up section;
    the function a copy was made of, when the build holds the function
    under another signature and not under this one; or an engine name it
    is spelt with (a namespace, class or function) that no source spells
    any more."""
    stale, elsewhere, words, files = [], [], None, None
    missing = []
    for e in entries:
        m = LIST_ENTRY.match(e)
        if not m:
            stale.append(e)
            continue
        prefix, name = m.group(1), m.group(2)
        if per_function and e in sections:
            continue
        if checkable(prefix, name):
            if not per_function and source_function(name) in names:
                continue
            stale.append(e)
            continue
        missing.append((e, prefix, name))
    if not missing:
        return stale, elsewhere
    words, files, built, built_names = built_functions(symbols)
    names_of = demangled(CLONE.sub("", n) for _, _, n in missing if n.startswith("_Z"))
    for e, prefix, name in missing:
        if name.startswith("_GLOBAL__sub_I_"):
            gone = name[len("_GLOBAL__sub_I_"):] not in files
        elif name.startswith("_") and not name.startswith("_Z"):
            # The compiler's own (__tcf_0: a static object's destructor).
            gone = False
        elif not name.startswith("_Z"):
            gone = name.split(".")[0] not in words
        else:
            d = names_of[CLONE.sub("", name)]
            local = name.startswith("_ZZ") or "_GLOBAL__N_" in name
            if d in built:
                gone = False
            else:
                # Functions local to two sources may share a name; one
                # that every source sees is the same function under
                # another signature.
                gone = ((not local and without_parameters(d) in built_names)
                        or not engine_identifiers(d) <= words)
        (stale if gone else elsewhere).append(e)
    return stale, elsewhere


def read_list(listing):
    with open(listing) as f:
        return [line.strip() for line in f if line.startswith(".text.")]


def engine_build(build):
    """What the check reads of a build: the sections of its engine objects,
    the mangled names they define or describe (as they are, and as source
    functions), and whether it has a section per function."""
    archives = engine_archives(build)
    if not archives:
        sys.exit(f"no engine libraries in {build}")
    sections, names, symbols, debug = set(), set(), set(), False
    for path in archives:
        text = subprocess.run(["objdump", "-h", "-w", path], capture_output=True,
                              text=True).stdout
        for line in text.splitlines():
            parts = line.split()
            if len(parts) > 1 and parts[0].isdigit():
                sections.add(parts[1])
                debug = debug or parts[1] == ".debug_info"
        with open(path, "rb") as f:
            found = {m.decode() for m in MANGLED.findall(f.read())}
        symbols |= found
        names.update(source_function(m) for m in found)
    # Inline functions have sections of their own in any build; whether
    # every function has is a compiler option of the build.
    with open(os.path.join(build, "compile_commands.json")) as f:
        per_function = "-ffunction-sections" in f.read()
    if not per_function and not debug:
        sys.exit(f"{build} has neither a section per function nor debug information")
    return sections, names, symbols, per_function


def check(build, listing, verbose=False):
    entries = read_list(listing)
    sections, names, symbols, per_function = engine_build(build)
    stale, elsewhere = stale_entries(entries, sections, names, symbols, per_function)
    how = ("sections of the engine's objects" if per_function
           else "functions the engine's objects define or describe")
    for e in stale:
        print(f"stale: {e}")
    if verbose:
        for e in elsewhere:
            print(f"not here: {e}")
    print(f"{len(entries) - len(stale) - len(elsewhere)} of {len(entries)} names in {listing} "
          f"are {how} in {build}; {len(elsewhere)} are not here but name functions of the "
          f"sources (inlined, or copied under another number, in this build); "
          f"{len(stale)} stale")
    return not stale


def renamed(entry):
    """The entry with the last engine name it is spelt with changed (same
    length, so the mangling stays whole): what a rename leaves in the list."""
    m = LIST_ENTRY.match(entry)
    name = m.group(2)
    d = demangled([CLONE.sub("", name)])[CLONE.sub("", name)]
    chains = ENGINE_NAME.findall(d.replace("(anonymous namespace)::", ""))
    if not chains:
        return None
    # The function's own name, or the one a local entity is defined in.
    ident = chains[0].split("::")[-1]
    spelt = f"{len(ident)}{ident}"
    at = name.rfind(spelt)
    if not ident.isidentifier() or at < 0:
        return None
    changed = ident[:-1] + ("Q" if ident[-1] != "Q" else "R")
    return entry[:len(entry) - len(name)] + name[:at] + f"{len(ident)}{changed}" + \
        name[at + len(spelt):]


def selftest(build, listing):
    """The check passes the list as it is and fails each of these planted in
    it: a renamed function of each kind (named, anonymous namespace, local
    entity, an optimizer's copy), a function given another signature, a
    start-up section of a source that is gone."""
    entries = read_list(listing)
    data = engine_build(build)
    if stale_entries(entries, *data)[0]:
        print("selftest: the list is stale in this build; make it again first")
        return False
    kinds = {
        "named function": lambda n: checkable(None, n),
        "anonymous namespace": lambda n: "_GLOBAL__N_" in n and not CLONE.search(n),
        "local entity": lambda n: n.startswith("_ZZ"),
        "optimizer's copy": lambda n: n.startswith("_ZN5velmo") and CLONE.search(n),
    }
    plants = []
    for kind, wanted in kinds.items():
        for e in entries:
            m = LIST_ENTRY.match(e)
            if m and m.group(1) is None and wanted(m.group(2)):
                r = renamed(e)
                if r:
                    plants.append((f"renamed {kind}", r))
                    break
        else:
            print(f"selftest: no {kind} in the list to plant")
            return False
    for e in entries:
        m = LIST_ENTRY.match(e)
        if m and m.group(1) is None and checkable(None, m.group(2)) and m.group(2).endswith("Ei"):
            plants.append(("another signature", e[:-1] + "d"))
            plants.append(("another signature, a copy", e[:-1] + "d.isra.0"))
            break
    plants.append(("start-up of a removed source",
                   ".text.startup._GLOBAL__sub_I_NoSuchSource.cpp"))
    ok = True
    for what, plant in plants:
        stale = stale_entries(entries + [plant], *data)[0]
        good = stale == [plant]
        ok = ok and good
        print(f"{'ok' if good else 'FAIL'}: {what}: {plant} -> "
              f"{'stale' if plant in stale else 'not reported'}")
    print(f"selftest: {len(plants)} planted names, {'each' if ok else 'not each'} reported")
    return ok


def main():
    if len(sys.argv) > 1 and sys.argv[1] == "--check":
        c = argparse.ArgumentParser(description="checks the list against a build")
        c.add_argument("--check", required=True, metavar="BUILD")
        c.add_argument("--list", default=os.path.join(ROOT, "cmake", "hot-sections.txt"))
        c.add_argument("-v", "--verbose", action="store_true",
                       help="list the names not in this build that still name functions")
        a = c.parse_args()
        if not check(a.check, a.list, a.verbose):
            print("make the list again: tools/hot-code.py (see its head)")
            sys.exit(1)
        return
    if len(sys.argv) > 1 and sys.argv[1] == "--selftest":
        c = argparse.ArgumentParser(description="the check fails on planted stale names")
        c.add_argument("--selftest", required=True, metavar="BUILD")
        c.add_argument("--list", default=os.path.join(ROOT, "cmake", "hot-sections.txt"))
        a = c.parse_args()
        sys.exit(0 if selftest(a.selftest, a.list) else 1)
    p = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    p.add_argument("corpus", nargs="?", default=os.environ.get(
        "CORPUS_DIR", os.path.join(ROOT, "..", "shared", "corpus")))
    p.add_argument("--build", default=os.path.join(ROOT, "build", "bench"))
    p.add_argument("--files", type=int, default=160)
    p.add_argument("--jobs", type=int, default=max(1, (os.cpu_count() or 2) - 2))
    p.add_argument("--output", default=os.path.join(ROOT, "cmake", "hot-sections.txt"))
    a = p.parse_args()
    if not shutil.which("valgrind"):
        sys.exit("valgrind is not installed")
    bench = os.path.join(a.build, "bench")
    for exe in ("bench_direct_access", "bench_text_extraction", "bench_render_pages",
                "bench_image_files_to_pdf"):
        if not os.access(os.path.join(bench, exe), os.X_OK):
            sys.exit(f"{exe} is not built in {bench} (cmake --build {a.build})")
    files = sample_files(a.corpus, a.files, 2 << 20)
    if not files:
        sys.exit(f"no PDF files in {a.corpus}")
    work = tempfile.mkdtemp(prefix="hot-code.")
    try:
        jobs = [(road, argv, work, i) for i, (road, argv) in
                enumerate(runs(bench, files, sample_images(), work))]
        uses = collections.defaultdict(lambda: [0] * len(ROADS))
        with concurrent.futures.ThreadPoolExecutor(a.jobs) as pool:
            for road, names in pool.map(entered, jobs):
                for n in names:
                    uses[n][ROADS.index(road)] += 1
    finally:
        shutil.rmtree(work, ignore_errors=True)

    where = sections_of(a.build)
    placed = {}
    for name, counts in uses.items():
        for section in where.get(name, ()):
            first = min(ROAD_GROUP[r] for r, c in zip(ROADS, counts) if c)
            key = (first, -sum(counts), section)
            if section not in placed or key < placed[section]:
                placed[section] = key
    # A function's other variants (the deleting destructor has a section of
    # its own) and the copies the optimizer made of it (.isra, .constprop,
    # .part) go beside it: a run that enters one mostly enters the others,
    # and one the sample happened to miss pulls a 64 KB block of cold code
    # into every process that does enter it.
    variants = collections.defaultdict(set)
    for secs in where.values():
        for s in secs:
            m = LIST_ENTRY.match(s)
            if m and m.group(1) is None:
                variants[source_function(m.group(2))].add(s)
    added = 0
    for s, key in list(placed.items()):
        m = LIST_ENTRY.match(s)
        if not m or m.group(1) is not None:
            continue
        for other in sorted(variants[source_function(m.group(2))]):
            if other not in placed:
                placed[other] = key
                added += 1
    order = sorted(placed, key=lambda s: placed[s])
    with open(a.output, "w") as f:
        f.write("# Code sections common work runs, in the order the linker puts them first\n")
        f.write("# (Release builds). Made by tools/hot-code.py; see there.\n")
        for s in order:
            f.write(s + "\n")
    print(f"{len(order)} sections ({added} of them variants or copies of a function run) "
          f"from {len(jobs)} runs over {len(files)} files -> {a.output}")


if __name__ == "__main__":
    main()
