#!/usr/bin/env python3
"""Lists the engine's functions that common work runs, for the linker to put
together at the front of the code.

A process maps its program's code in blocks of 64 KB around each page it
runs, so functions a run needs that lie spread over the 3.5 MB of the engine's
code make it map most of it: a direct-access save ran 240 KB of functions and
mapped 2.1 MB. Put together, they map about what they are.

What it does: runs the Release benchmark programs of a build (open and save
by direct access, text extraction, page drawing to PNG and, through the
public class, to BMP, images to PDF) under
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
--check BUILD fails when a name of the list is no longer a function of the
engine built in BUILD; the test build.hot_list_current runs it. In a build
with a section per function (Release) every name is checked as a section;
in one with debug information (the sanitized test build) a name is checked
among the names the objects define or describe, except those that such a
build cannot show the same way (lambdas and other local entities,
functions of anonymous namespaces, the standard library's templates, and
the compiler's own start-up sections). Make the list again when it fails,
or when the code has moved much (the startup and direct-access benchmarks
show it in their memory).

    tools/hot-code.py [--build build/bench] [--files N] [--jobs N] [corpus folder]
    tools/hot-code.py --check BUILD [--list FILE]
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
# share their 64 KB blocks with code few runs need.
ROAD_GROUP = {"open": 0, "save": 1, "text": 2, "render": 3, "render-bmp": 3, "images": 4}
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
            if section.startswith(".text.") and section not in SHARED_SECTIONS:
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
    """Whether a build with debug information shows the function whatever it
    inlined: not a local entity, not in an anonymous namespace, not one of
    the standard library's templates, not a start-up section of the
    compiler's own."""
    if prefix in ("startup", "exit") or not name.startswith("_Z"):
        return False
    if name.startswith("_ZZ") or "_GLOBAL__N_" in name:
        return False
    return not re.match(r"_ZN?K?St|_ZSt|_ZNKSt", name)


def check(build, listing):
    with open(listing) as f:
        entries = [line.strip() for line in f if line.startswith(".text.")]
    archives = engine_archives(build)
    if not archives:
        sys.exit(f"no engine libraries in {build}")
    sections, names, debug = set(), set(), False
    for path in archives:
        text = subprocess.run(["objdump", "-h", "-w", path], capture_output=True,
                              text=True).stdout
        for line in text.splitlines():
            parts = line.split()
            if len(parts) > 1 and parts[0].isdigit():
                sections.add(parts[1])
                debug = debug or parts[1] == ".debug_info"
        with open(path, "rb") as f:
            names.update(source_function(m.decode()) for m in MANGLED.findall(f.read()))
    # Inline functions have sections of their own in any build; whether
    # every function has is a compiler option of the build.
    with open(os.path.join(build, "compile_commands.json")) as f:
        per_function = "-ffunction-sections" in f.read()
    if per_function:
        stale = [e for e in entries if e not in sections]
        how = "sections of the engine's objects"
    elif debug:
        stale = []
        for e in entries:
            m = LIST_ENTRY.match(e)
            if m and checkable(m.group(1), m.group(2)) and source_function(m.group(2)) not in names:
                stale.append(e)
        how = "functions the engine's objects define or describe"
    else:
        sys.exit(f"{build} has neither a section per function nor debug information")
    for e in stale:
        print(f"stale: {e}")
    print(f"{len(stale)} of {len(entries)} names in {listing} are not {how} in {build}")
    if stale:
        print("make the list again: tools/hot-code.py (see its head)")
        sys.exit(1)


def main():
    if len(sys.argv) > 1 and sys.argv[1] == "--check":
        c = argparse.ArgumentParser(description="checks the list against a build")
        c.add_argument("--check", required=True, metavar="BUILD")
        c.add_argument("--list", default=os.path.join(ROOT, "cmake", "hot-sections.txt"))
        a = c.parse_args()
        check(a.check, a.list)
        return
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
