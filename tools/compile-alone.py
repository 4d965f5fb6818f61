#!/usr/bin/env python3
"""Checks that every source the build compiles compiles on its own.

A unity build compiles thirty-two sources as one, so a source that uses a
header only a neighbour includes, or a file-scope name only a neighbour
defines, builds there and fails in a plain build (a packager's: no unity
batches, the tests included); and a helper a neighbour calls draws no
warning there while the plain build warns that it is unused. This script
reads the build tree's compile_commands.json and runs the build's own
compiler with -fsyntax-only on each source of the source tree that a unity
file includes (the engine's, the tests', their tools'), with the flags of
that unity file, and fails on any error or warning; sources the build
compiles alone are already proven by it (CI fails on a warning of the
build). It fails as well when it finds nothing to check, as in a build
without unity batches (whose own build compiled every source alone), so a
tree it cannot read (configured through another path to the sources, say)
never passes unchecked.

    tools/compile-alone.py BUILD_DIR [-j N] [--alone-too] [--flag F]... [--compiler C] [SOURCE...]

Prints every source that fails, or that draws a warning, with the
compiler's message, and exits 1 if there is one (or if none was checked).
--flag adds a compiler flag (for example -Wmissing-declarations to list the
helpers that are not file-local), --alone-too checks the sources compiled
alone as well (so that a plain build tree serves such a look), --compiler
parses with another compiler; SOURCE names restrict the check to those
files.
"""

import argparse
import hashlib
import json
import os
import re
import shlex
import shutil
import subprocess
import sys
import tempfile
import threading
import time
from concurrent.futures import ThreadPoolExecutor
from pathlib import Path

ROOT = Path(__file__).resolve().parent.parent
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


def wanted(source, build):
    """Whether a source is one of the tree's own: under the sources (their
    real path: the tree may be configured through a symbolic link), not
    made by the build."""
    source = source.resolve()
    return source.is_relative_to(ROOT) and not source.is_relative_to(build)


def collect(build, alone_too, firsts):
    """(source, directory, compiler arguments) for each source a unity file
    includes, and for each source compiled alone if alone_too. The first
    source of a unity file is left out unless firsts: the batch compiled it
    as it compiles alone, with nothing before it (a helper of it that a
    later source of the batch calls, which would hide an unused-function
    warning, fails that later source alone)."""
    db = build / "compile_commands.json"
    if not db.exists():
        sys.exit(f"compile-alone: {db} is missing (configure with CMAKE_EXPORT_COMPILE_COMMANDS)")
    jobs, seen = [], set()
    for entry in json.loads(db.read_text()):
        unity = Path(entry["directory"], entry["file"])
        if "/Unity/unity_" not in unity.as_posix():
            if alone_too and wanted(unity, build) and unity.resolve() not in seen:
                seen.add(unity.resolve())
                jobs.append((unity.resolve(), entry["directory"], compile_args(entry)))
            continue
        args = compile_args(entry)
        for index, inc in enumerate(INCLUDE_LINE.findall(unity.read_text())):
            if index == 0 and not firsts:
                continue
            src = Path(inc)
            if not src.is_absolute():
                src = unity.parent / src
            if wanted(src, build) and src.resolve() not in seen:
                seen.add(src.resolve())
                jobs.append((src.resolve(), entry["directory"], args))
    return jobs


class ResultCache:
    """Sources found to compile alone, by what the compiler read: the
    compiler, its arguments, the source and every file it included (their
    contents, as the compiler's dependency list names them) and the
    precompiled headers it loaded. A source whose inputs are all unchanged
    passes without a compiler; one that failed is always compiled again, so
    its message shows. Paths under the sources and the build tree are kept
    relative to them, so another clone of the tree shares the cache."""

    def __init__(self, folder, build):
        self.folder = Path(folder) if folder else None
        self.build = build
        self.digests = {}
        if self.folder:
            try:
                self.folder.mkdir(parents=True, exist_ok=True)
            except OSError as e:
                print(f"compile-alone: no cache ({e}); every source is compiled")
                self.folder = None

    def digest(self, path):
        if path not in self.digests:
            try:
                h = hashlib.sha256()
                with open(path, "rb") as f:
                    for block in iter(lambda: f.read(1 << 20), b""):
                        h.update(block)
                self.digests[path] = h.hexdigest()
            except OSError:
                self.digests[path] = "missing"
        return self.digests[path]

    def portable(self, text):
        return text.replace(str(self.build), "@BUILD@").replace(str(ROOT), "@ROOT@")

    def local(self, text):
        return text.replace("@BUILD@", str(self.build)).replace("@ROOT@", str(ROOT))

    def key(self, args, src):
        compiler = shutil.which(args[0]) or args[0]
        st = os.stat(os.path.realpath(compiler))
        h = hashlib.sha256()
        h.update(f"{os.path.realpath(compiler)} {st.st_size} {st.st_mtime_ns}\n".encode())
        h.update(self.portable("\0".join(args[1:] + [str(src)])).encode())
        h.update(self.digest(str(src)).encode())
        return self.folder / h.hexdigest()

    def passed(self, args, src):
        if not self.folder:
            return False
        key = self.key(args, src)
        try:
            inputs = json.loads(key.read_text())
        except (OSError, ValueError):
            return False
        if not all(self.digest(self.local(p)) == d for p, d in inputs.items()):
            return False
        key.touch()
        return True

    def prune(self, days=30):
        """Forgets what no check has used for a month."""
        if not self.folder:
            return
        old = time.time() - days * 86400
        for entry in self.folder.iterdir():
            try:
                if entry.stat().st_mtime < old:
                    entry.unlink()
            except OSError:
                pass

    def store(self, args, src, depfile):
        if not self.folder:
            return
        try:
            text = Path(depfile).read_text()
        except OSError:
            return
        paths = shlex.split(text.replace("\\\n", " ").split(":", 1)[-1])
        # A precompiled header stands for what it was made of.
        for i, a in enumerate(args[:-1]):
            if a == "-include" and os.path.exists(args[i + 1] + ".gch"):
                paths.append(args[i + 1] + ".gch")
        inputs = {self.portable(os.path.abspath(p)): self.digest(os.path.abspath(p))
                  for p in paths}
        key = self.key(args, src)
        tmp = key.with_suffix(f".{os.getpid()}.{threading.get_ident()}.tmp")
        try:
            tmp.write_text(json.dumps(inputs))
            os.replace(tmp, key)
        except OSError:
            pass


def check(job, extra, compiler, cache):
    src, directory, args = job
    if compiler:
        args = [compiler] + args[1:]
    args = args + extra + ["-fsyntax-only"]
    if cache.passed(args, src):
        return src, 0, "", True
    with tempfile.TemporaryDirectory(prefix="compile-alone.") as tmp:
        depfile = os.path.join(tmp, "deps")
        proc = subprocess.run(args + ["-MD", "-MF", depfile, str(src)], cwd=directory,
                              stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True)
        if proc.returncode == 0 and "warning:" not in proc.stdout:
            cache.store(args, src, depfile)
    return src, proc.returncode, proc.stdout, False


def main():
    parser = argparse.ArgumentParser(
        description="Checks that every source the build compiles compiles alone.")
    parser.add_argument("build", type=Path, help="build tree (with unity batches)")
    parser.add_argument("sources", nargs="*", type=Path, help="only these sources")
    parser.add_argument("-j", type=int, default=len(os.sched_getaffinity(0)), help="parallel compilers")
    parser.add_argument("--alone-too", action="store_true",
                        help="sources the build compiles alone as well (for --flag)")
    parser.add_argument("--flag", action="append", default=[], help="extra compiler flag")
    # The build's own compiler: its warnings are those a plain build with
    # it prints.
    parser.add_argument("--compiler", default="",
                        help="another compiler to parse with (default: the build's)")
    parser.add_argument("--cache", default=os.environ.get(
        "VPL_COMPILE_ALONE_CACHE", os.path.expanduser("~/.cache/velmo/compile-alone")),
        help="folder of the sources found to compile alone ('' for none)")
    opts = parser.parse_intermixed_args()

    build = opts.build.resolve()
    # With extra flags the firsts of the batches are compiled too: the
    # build did not compile them with those.
    jobs = collect(build, opts.alone_too, firsts=bool(opts.flag or opts.compiler or opts.sources))
    cache = ResultCache(opts.cache, build)
    if opts.sources:
        only = {s.resolve() for s in opts.sources}
        jobs = [j for j in jobs if j[0] in only]
    if not jobs:
        print("compile-alone: no source to check: "
              + ("none of those named is in a unity batch of this build" if opts.sources else
                 f"no source of {ROOT} is in a unity batch of {opts.build} (a build without "
                 "unity batches compiles each source alone itself; --alone-too checks them)"))
        return 1

    start = time.monotonic()
    before = os.times()
    failed = unchanged = 0
    with ThreadPoolExecutor(max_workers=max(1, opts.j)) as pool:
        # Longest first would need the times of a previous run; largest
        # first is close enough to keep the last workers from idling.
        jobs.sort(key=lambda j: -j[0].stat().st_size)
        for src, rc, output, cached in pool.map(
                lambda j: check(j, opts.flag, opts.compiler, cache), jobs):
            unchanged += cached
            if rc != 0 or "warning:" in output:
                failed += 1
                what = "does not compile on its own" if rc != 0 else "draws a warning on its own"
                print(f"FAIL {src.relative_to(ROOT)}: {what}")
                print(output.rstrip())
                print()
    cache.prune()
    after = os.times()
    cpu = (after.children_user - before.children_user) + (after.children_system - before.children_system)
    print(f"compile-alone: {len(jobs)} sources ({unchanged} unchanged since they passed), "
          f"{time.monotonic() - start:.0f} s, "
          f"{cpu:.0f} processor seconds, {opts.j} at a time, "
          f"{opts.compiler or 'the build compiler'}")
    print(f"{len(jobs) - failed} passed, {failed} failed")
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
