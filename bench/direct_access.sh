#!/usr/bin/env bash
# Times direct access against qpdf, one process per file for each, and
# compares their peak resident sizes:
#   open:    bench_direct_access count in.pdf     vs  qpdf --show-npages in.pdf
#   rewrite: bench_direct_access save in.pdf out  vs  qpdf in.pdf out.pdf
# Files are the corpus (../shared/corpus, or $CORPUS_DIR) unless given, and
# a large file of 2000 stored 64 KB image pages (128 MB) made for the run.
# qpdf's rewrite compresses the streams stored without a filter (its
# default), which is most of its time on the large file; ours keeps them.
# For each set and operation it prints the total times, the largest peak
# resident size of each side, and the ratios ours / qpdf of the total times,
# of the largest peaks and of the sums of the files' peaks (below 1 is
# faster or smaller). A file on which either side fails or runs out of time
# is left out of both totals and counted. Other work on the machine disturbs
# the figures: pin the run, e.g. `taskset -c 6,7 ...`.
#   bench/direct_access.sh [--timeout S] [--pages N] [file|folder ...]
#     --timeout S  seconds per file and program (default 60)
#     --pages N    pages of the large file (default 2000)
# Ours is bench_direct_access (bench/direct_access.cpp), built here in
# Release; $VPL_DIRECT_ACCESS_EXE runs another build.
set -euo pipefail
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
BUILD="$ROOT/build/bench"
TIMEOUT=60
PAGES=2000
INPUTS=()
while [ $# -gt 0 ]; do
    case "$1" in
        --timeout) TIMEOUT="$2"; shift 2 ;;
        --pages) PAGES="$2"; shift 2 ;;
        -h|--help) sed -n '2,20p' "$0"; exit 0 ;;
        *) INPUTS+=("$1"); shift ;;
    esac
done
if [ ${#INPUTS[@]} -eq 0 ]; then
    INPUTS=("${CORPUS_DIR:-$ROOT/../shared/corpus}")
fi
command -v qpdf >/dev/null || { echo "qpdf is not installed (tools/deps)" >&2; exit 1; }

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
    printf 'corpus\t%s\n' "${FILES[@]}"
    printf 'large\t%s\n' "$LARGE"
} >"$WORK/files.txt"
python3 - "$OURS" "$WORK" "$TIMEOUT" "$WORK/files.txt" <<'PY'
import os, subprocess, sys, threading, time

ours, work, timeout, listing = sys.argv[1], sys.argv[2], float(sys.argv[3]), sys.argv[4]
out = os.path.join(work, "out.pdf")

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
    code = os.waitstatus_to_exitcode(status)
    return t, usage.ru_maxrss / 1024.0, code

def qpdf_ok(code):
    # qpdf exits 3 when it warned but did the work.
    return code in (0, 3)

ops = {
    "open": (lambda f: [ours, "count", f], lambda f: ["qpdf", "--show-npages", f], False),
    "rewrite": (lambda f: [ours, "save", f, out], lambda f: ["qpdf", f, out], True),
}
# What starting a process costs each side: ours with no work to do (it
# answers with its usage), qpdf --version.
start = []
for argv in ([ours], ["qpdf", "--version"]):
    runs = [run(argv) for _ in range(20)]
    start.append((sum(r[0] for r in runs) / len(runs), max(r[1] for r in runs)))
print(f"start-up: ours {start[0][0] * 1000:.1f} ms, {start[0][1]:.1f} MB; "
      f"qpdf {start[1][0] * 1000:.1f} ms, {start[1][1]:.1f} MB")
sets = {}
for line in open(listing).read().splitlines():
    name, f = line.split("\t", 1)
    sets.setdefault(name, []).append(f)

for name, files in sets.items():
    for op, (mine, peer, writes) in ops.items():
        tot = [0.0, 0.0]
        peak = [0.0, 0.0]
        peaks = [0.0, 0.0]
        used = left = ours_failed = qpdf_failed = 0
        for f in files:
            with open(f, "rb") as h:  # the same cache state for both
                while h.read(1 << 20):
                    pass
            a = run(mine(f))
            a_ok = a[2] == 0 and (not writes or os.path.exists(out))
            if os.path.exists(out):
                os.remove(out)
            b = run(peer(f))
            b_ok = qpdf_ok(b[2]) and (not writes or os.path.exists(out))
            if os.path.exists(out):
                os.remove(out)
            ours_failed += not a_ok
            qpdf_failed += not b_ok
            if not (a_ok and b_ok):
                left += 1
                continue
            used += 1
            tot[0] += a[0]; tot[1] += b[0]
            peak[0] = max(peak[0], a[1]); peak[1] = max(peak[1], b[1])
            peaks[0] += a[1]; peaks[1] += b[1]
        print(f"{name} {op}: {used} files ({left} left out: ours failed on {ours_failed}, "
              f"qpdf on {qpdf_failed}): "
              f"ours {tot[0]:.2f} s, qpdf {tot[1]:.2f} s, time ours / qpdf = "
              f"{tot[0] / max(tot[1], 1e-9):.2f}; largest peak ours {peak[0]:.1f} MB, "
              f"qpdf {peak[1]:.1f} MB, largest peak ours / qpdf = "
              f"{peak[0] / max(peak[1], 1e-9):.2f}, sum of peaks ours / qpdf = "
              f"{peaks[0] / max(peaks[1], 1e-9):.2f}")
        sys.stdout.flush()
PY
