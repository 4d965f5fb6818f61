#!/usr/bin/env bash
# Times our unpacking of skin archives against lhasa's `lha -pq` of the same
# bit stream in an "-lh1-" member: our own skin's archive and 4 MiB of mixed
# data, one process per run for both, runs alternating, in one run of this
# script; prints each input's totals and the ratio ours/lha.
#   bench/skin_lzh.sh [--runs N]
#     --runs N  processes per input and side (default 20)
set -euo pipefail
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
BUILD="$ROOT/build/bench"
RUNS=20
while [ $# -gt 0 ]; do
    case "$1" in
        --runs) RUNS="$2"; shift 2 ;;
        -h|--help) sed -n '2,7p' "$0"; exit 0 ;;
        *) echo "unknown argument $1"; exit 2 ;;
    esac
done
command -v lha >/dev/null || { echo "lha (lhasa) is not installed"; exit 1; }

cmake -S "$ROOT" -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=Release -DVPL_SANITIZE=OFF \
    -DVPL_TESTS=OFF -DVPL_BENCH=ON -DCMAKE_CXX_COMPILER_LAUNCHER=ccache >/dev/null
cmake --build "$BUILD" --target bench_skin_lzh -- -j3 >/dev/null
OURS="$BUILD/bench/bench_skin_lzh"

WORK="$(mktemp -d)"
trap 'rm -rf "$WORK"' EXIT
"$OURS" inputs "$BUILD/ownskin/ownskin.skn" "$WORK"

python3 - "$WORK" "$OURS" "$RUNS" <<'PY'
import subprocess, sys, time
work, ours, runs = sys.argv[1], sys.argv[2], int(sys.argv[3])

def run(cmd):
    start = time.monotonic()
    r = subprocess.run(cmd, stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, check=True)
    return r.stdout, time.monotonic() - start

for name in ("skin", "mixed"):
    a, _ = run([ours, "unpack", f"{work}/{name}.skn"])
    b, _ = run(["lha", "-pq", f"{work}/{name}.lzh"])
    if a != b:
        sys.exit(f"{name}: the two sides unpack different bytes")
    t_ours = t_lha = 0.0
    for _ in range(runs):
        t_ours += run([ours, "unpack", f"{work}/{name}.skn"])[1]
        t_lha += run(["lha", "-pq", f"{work}/{name}.lzh"])[1]
    print(f"{name} ({len(a)} bytes), {runs} runs: velmo {t_ours:.3f} s, lha -pq {t_lha:.3f} s, "
          f"ratio velmo/lha {t_ours / t_lha:.3f}")
PY
