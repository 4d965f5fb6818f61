#!/usr/bin/env python3
"""Checks that every engine source compiles on its own.

A unity build compiles thirty-two sources as one, so a source that uses a
header only a neighbour includes, or a file-scope name only a neighbour
defines, builds there and fails in a plain build (a packager's). This
script reads the build tree's compile_commands.json and runs the compiler
with -fsyntax-only on each source a unity file includes, with the flags of
that unity file; sources the build compiles alone are already proven by it.
A build tree without unity batches has nothing to check here: its own build
compiled every source alone.

    tools/compile-alone.py BUILD_DIR [-j N] [--all] [--alone-too] [--flag F]... [SOURCE...]

Prints every source that fails, or that draws a warning, with the
compiler's message, and exits 1 if there is one. --all takes every source
of the tree (tests, examples, benchmarks) instead of the engine's; --flag
adds a compiler flag (for example -Wmissing-declarations to list the
helpers that are not file-local), --alone-too checks the sources compiled
alone as well (so that a plain build tree serves such a look); SOURCE names restrict the check to those
files.
"""

import argparse
import json
import shutil
import os
import re
import shlex
import subprocess
import sys
import time
from concurrent.futures import ThreadPoolExecutor
from pathlib import Path

ROOT = Path(__file__).resolve().parent.parent
ENGINE_FOLDERS = ("api", "app", "codecs", "content", "core", "direct", "document",
                  "fonts", "forms", "platform", "render", "resources", "skin")
INCLUDE_LINE = re.compile(r'^\s*#\s*include\s+"([^"]+)"', re.M)
# Options that name the output or ask for dependency files; -fsyntax-only
# writes neither.
DROP_WITH_VALUE = {"-o", "-c", "-MT", "-MF", "-MQ"}
DROP_ALONE = {"-MD", "-MMD"}


def compile_args(entry):
    """The compiler and options of a compile_commands entry, without its
    output, dependency file or source. A precompiled header stays: a plain
    build compiles each source with it too."""
    args = entry["arguments"] if "arguments" in entry else shlex.split(entry["command"])
    out, i = [], 0
    while i < len(args):
        a = args[i]
        if a in DROP_WITH_VALUE:
            i += 2
            continue
        if a in DROP_ALONE:
            i += 1
            continue
        out.append(a)
        i += 1
    return out


def wanted(source, everything):
    try:
        rel = source.relative_to(ROOT)
    except ValueError:
        return False
    if rel.parts[0] == "build":
        return False
    return everything or rel.parts[0] in ENGINE_FOLDERS


def collect(build, everything, alone_too):
    """(source, directory, compiler arguments) for each source a unity file
    includes, and for each source compiled alone if alone_too."""
    db = build / "compile_commands.json"
    if not db.exists():
        sys.exit(f"compile-alone: {db} is missing (configure with CMAKE_EXPORT_COMPILE_COMMANDS)")
    jobs = []
    for entry in json.loads(db.read_text()):
        unity = Path(entry["directory"], entry["file"])
        if "/Unity/unity_" not in unity.as_posix():
            if alone_too and wanted(unity, everything):
                jobs.append((unity, entry["directory"], compile_args(entry)))
            continue
        args = compile_args(entry)
        for inc in INCLUDE_LINE.findall(unity.read_text()):
            src = Path(inc)
            if not src.is_absolute():
                src = (unity.parent / src).resolve()
            if wanted(src, everything):
                jobs.append((src, entry["directory"], args))
    return jobs


def check(job, extra, compiler):
    src, directory, args = job
    if compiler:
        # Another compiler parses the same sources with the same options; it
        # reports errors only, the build's own compiler having given its
        # warnings already.
        args = [compiler] + args[1:] + ["-w"]
    proc = subprocess.run(args + extra + ["-fsyntax-only", str(src)], cwd=directory,
                          stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True)
    return src, proc.returncode, proc.stdout


def main():
    parser = argparse.ArgumentParser(description="Checks that every engine source compiles alone.")
    parser.add_argument("build", type=Path, help="build tree (with unity batches)")
    parser.add_argument("sources", nargs="*", type=Path, help="only these sources")
    parser.add_argument("-j", type=int, default=len(os.sched_getaffinity(0)), help="parallel compilers")
    parser.add_argument("--all", action="store_true", help="every source, tests included")
    parser.add_argument("--alone-too", action="store_true",
                        help="sources the build compiles alone as well (for --flag)")
    parser.add_argument("--flag", action="append", default=[], help="extra compiler flag")
    # clang parses these sources in less processor time than GCC, which
    # matters on CI's small machines; without clang the build's compiler
    # serves.
    parser.add_argument("--compiler", default=shutil.which("clang++") or "",
                        help="compiler to parse with (default: clang++ when installed, else "
                             "the build's); '' for the build's")
    opts = parser.parse_intermixed_args()

    jobs = collect(opts.build.resolve(), opts.all, opts.alone_too)
    if opts.sources:
        only = {s.resolve() for s in opts.sources}
        jobs = [j for j in jobs if j[0] in only]
    if not jobs:
        print("compile-alone: no source in a unity batch; a build without unity batches "
              "compiles each source alone itself")
        return 0

    start = time.monotonic()
    before = os.times()
    failed = 0
    with ThreadPoolExecutor(max_workers=max(1, opts.j)) as pool:
        # Longest first would need the times of a previous run; largest
        # first is close enough to keep the last workers from idling.
        jobs.sort(key=lambda j: -j[0].stat().st_size)
        for src, rc, output in pool.map(lambda j: check(j, opts.flag, opts.compiler), jobs):
            if rc != 0 or "warning:" in output:
                failed += 1
                what = "does not compile on its own" if rc != 0 else "draws a warning on its own"
                print(f"FAIL {src.relative_to(ROOT)}: {what}")
                print(output.rstrip())
                print()
    after = os.times()
    cpu = (after.children_user - before.children_user) + (after.children_system - before.children_system)
    print(f"compile-alone: {len(jobs)} sources, {time.monotonic() - start:.0f} s, "
          f"{cpu:.0f} processor seconds, {opts.j} at a time, "
          f"{opts.compiler or 'the build compiler'}")
    print(f"{len(jobs) - failed} passed, {failed} failed")
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
