#!/usr/bin/env bash
# Times the file tools against their peers, one process per file for each
# side, and compares their peak resident sizes:
#   linearize:  bench_direct_access linearize in out   vs  qpdf --linearize in out
#   transform1: bench_direct_access transform1 in out  vs  qpdf in out
#   transform2: bench_direct_access transform2 in out  vs  qpdf in out
#   merge:      bench_direct_access merge in out       vs  qpdf --empty --pages in in -- out
#   text:       bench_direct_access text in            vs  pdftotext -raw in out
#   render:     bench_direct_access render in out.png  vs  mutool draw -r 72 -o out.png in N
# (the merge takes two copies of the file; the renders are of the last
# page). Files are the corpus (../shared/corpus, or $CORPUS_DIR) unless
# given, and a large file of 2000 stored 64 KB image pages (128 MB) made for
# the run. For each set and operation it prints the total times, the largest
# peak resident size of each side, and the ratios ours / peer of the total
# times, of the largest peaks and of the sums of the files' peaks (below 1
# is faster or smaller). A file on which either side fails or runs out of
# time is left out of both totals and counted. Other work on the machine
# disturbs the figures: pin the run, e.g. `taskset -c 6,7 ...`.
#   bench/direct_tools.sh [--timeout S] [--pages N] [--ops a,b] [file|folder ...]
#     --timeout S  seconds per file and program (default 60)
#     --pages N    pages of the large file (default 2000)
#     --ops LIST   the operations to run (default all)
# Ours is bench_direct_access (bench/direct_access.cpp), built here in
# Release; $VPL_DIRECT_ACCESS_EXE runs another build.
set -euo pipefail
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
BUILD="$ROOT/build/bench"
TIMEOUT=60
PAGES=2000
OPS="linearize,transform1,transform2,merge,text,render"
INPUTS=()
while [ $# -gt 0 ]; do
    case "$1" in
        --timeout) TIMEOUT="$2"; shift 2 ;;
        --pages) PAGES="$2"; shift 2 ;;
        --ops) OPS="$2"; shift 2 ;;
        -h|--help) sed -n '2,25p' "$0"; exit 0 ;;
        *) INPUTS+=("$1"); shift ;;
    esac
done
if [ ${#INPUTS[@]} -eq 0 ]; then
    INPUTS=("${CORPUS_DIR:-$ROOT/../shared/corpus}")
fi
for tool in qpdf pdftotext mutool; do
    command -v "$tool" >/dev/null || { echo "$tool is not installed (tools/deps)" >&2; exit 1; }
done

OURS="${VPL_DIRECT_ACCESS_EXE:-}"
if [ -z "$OURS" ]; then
    export CCACHE_BASEDIR="$ROOT" CCACHE_NOHASHDIR=1
    cmake -S "$ROOT" -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=Release -DVPL_BENCH=ON \
        -DVPL_SANITIZE=OFF -DVPL_TESTS=OFF -DCMAKE_UNITY_BUILD=ON \
        -DCMAKE_C_COMPILER_LAUNCHER=ccache -DCMAKE_CXX_COMPILER_LAUNCHER=ccache >/dev/null
    if ! cmake --build "$BUILD" --target bench_direct_access -- -j4 >/dev/null 2>&1; then
        echo "bench_direct_access does not build" >&2
        exit 1
    fi
    OURS="$BUILD/bench/bench_direct_access"
fi

. "$ROOT/bench/pdf_inputs.sh"
pdf_inputs

WORK=$(mktemp -d)
trap 'rm -rf "$WORK"' EXIT
LARGE="$WORK/large-$PAGES.pdf"
"$OURS" make "$LARGE" "$PAGES"
echo "corpus: ${#FILES[@]} files; large file: $PAGES pages, $(stat -c %s "$LARGE") bytes"

# Each program is waited for with wait4, which gives that process's own
# peak resident size; the time is the wall clock from start to exit.
{
    [ ${#FILES[@]} -eq 0 ] || printf 'corpus\t%s\n' "${FILES[@]}"
    printf 'large\t%s\n' "$LARGE"
} >"$WORK/files.txt"
python3 - "$OURS" "$WORK" "$TIMEOUT" "$WORK/files.txt" "$OPS" <<'PY'
import os, subprocess, sys, threading, time

ours, work, timeout, listing, wanted = sys.argv[1:6]
timeout = float(timeout)
out = os.path.join(work, "out.pdf")
png = os.path.join(work, "out.png")
txt = os.path.join(work, "out.txt")

def run(argv):
    """(seconds, peak MB, exit status) of one process."""
    t0 = time.perf_counter()
    p = subprocess.Popen(argv, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    timer = threading.Timer(timeout, p.kill)
    timer.start()
    _, status, usage = os.wait4(p.pid, 0)
    t = time.perf_counter() - t0
    timer.cancel()
    p.returncode = 0  # reaped above
    return t, usage.ru_maxrss / 1024.0, os.waitstatus_to_exitcode(status)

def peer_ok(code):
    # qpdf exits 3 when it warned but did the work.
    return code in (0, 3)

# operation: (ours, peer, the file each writes, or None)
ops = {
    "linearize": (lambda f: [ours, "linearize", f, out],
                  lambda f: ["qpdf", "--linearize", f, out], out),
    "transform1": (lambda f: [ours, "transform1", f, out], lambda f: ["qpdf", f, out], out),
    "transform2": (lambda f: [ours, "transform2", f, out], lambda f: ["qpdf", f, out], out),
    "merge": (lambda f: [ours, "merge", f, out],
              lambda f: ["qpdf", "--empty", "--pages", f, f, "--", out], out),
    "text": (lambda f: [ours, "text", f], lambda f: ["pdftotext", "-raw", f, txt], None),
    "render": (lambda f: [ours, "render", f, png],
               lambda f: ["mutool", "draw", "-q", "-r", "72", "-o", png, f, "N"], png),
}
ops = {k: v for k, v in ops.items() if k in wanted.split(",")}
sets = {}
for line in open(listing).read().splitlines():
    name, f = line.split("\t", 1)
    sets.setdefault(name, []).append(f)

def clean():
    for p in (out, png, txt):
        if os.path.exists(p):
            os.remove(p)

for name, files in sets.items():
    for op, (mine, peer, written) in ops.items():
        tot = [0.0, 0.0]
        peak = [0.0, 0.0]
        peaks = [0.0, 0.0]
        used = left = ours_failed = peer_failed = 0
        for f in files:
            with open(f, "rb") as h:  # the same cache state for both
                while h.read(1 << 20):
                    pass
            clean()
            a = run(mine(f))
            a_ok = a[2] == 0 and (written is None or os.path.exists(written))
            clean()
            b = run(peer(f))
            b_ok = peer_ok(b[2]) and (written is None or os.path.exists(written))
            clean()
            ours_failed += not a_ok
            peer_failed += not b_ok
            if not (a_ok and b_ok):
                left += 1
                continue
            used += 1
            tot[0] += a[0]; tot[1] += b[0]
            peak[0] = max(peak[0], a[1]); peak[1] = max(peak[1], b[1])
            peaks[0] += a[1]; peaks[1] += b[1]
        print(f"{name} {op}: {used} files ({left} left out: ours failed on {ours_failed}, "
              f"peer on {peer_failed}): "
              f"ours {tot[0]:.2f} s, peer {tot[1]:.2f} s, time ours / peer = "
              f"{tot[0] / max(tot[1], 1e-9):.2f}; largest peak ours {peak[0]:.1f} MB, "
              f"peer {peak[1]:.1f} MB, largest peak ours / peer = "
              f"{peak[0] / max(peak[1], 1e-9):.2f}, sum of peaks ours / peer = "
              f"{peaks[0] / max(peaks[1], 1e-9):.2f}")
        sys.stdout.flush()
PY
