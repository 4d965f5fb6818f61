#!/usr/bin/env bash
# Times embedding a 100 MB file into a new PDF and saving it (bench_attachments
# embed) against `qpdf --empty --add-attachment`, and extracting it again from
# that PDF (bench_attachments extract) against `pdfdetach -saveall`, all in
# one hyperfine run, checks that every extracted copy equals the input, and
# prints both ratios.
#   bench/attachments.sh [runs] [megabytes]
set -euo pipefail
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
RUNS="${1:-3}"
MB="${2:-100}"
BUILD="$ROOT/build/bench"

export CCACHE_BASEDIR="$ROOT" CCACHE_NOHASHDIR=1
cmake -S "$ROOT" -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=Release -DVPL_BENCH=ON -DVPL_TESTS=OFF \
    -DVPL_SANITIZE=OFF -DCMAKE_C_COMPILER_LAUNCHER=ccache -DCMAKE_CXX_COMPILER_LAUNCHER=ccache \
    >/dev/null
cmake --build "$BUILD" --target bench_attachments -- -j3 >/dev/null
BENCH="$BUILD/bench/bench_attachments"

WORK="$(mktemp -d)"
trap 'rm -rf "$WORK"' EXIT
# The file is embedded by its bare name, the name pdfdetach saves it under.
cd "$WORK"
"$BENCH" data data.log "$MB"
"$BENCH" embed data.log "$WORK/velmo.pdf"
mkdir -p "$WORK/detach"

hyperfine --warmup 1 --runs "$RUNS" --export-json "$WORK/times.json" \
    -n velmo-embed "$BENCH embed data.log $WORK/velmo-run.pdf" \
    -n qpdf-embed "qpdf --empty --add-attachment data.log --key=data --mimetype=text/plain -- $WORK/qpdf.pdf" \
    -n velmo-extract "$BENCH extract $WORK/velmo.pdf $WORK/velmo-out.log" \
    -n pdfdetach-extract "pdfdetach -saveall -o $WORK/detach $WORK/velmo.pdf" >/dev/null

cmp "$WORK/data.log" "$WORK/velmo-out.log"
cmp "$WORK/data.log" "$WORK/detach/data.log"
cmp "$WORK/data.log" <(qpdf --show-attachment=data "$WORK/velmo-run.pdf")

python3 - "$WORK/times.json" "$MB" "$(stat -c %s "$WORK/velmo-run.pdf")" "$(stat -c %s "$WORK/qpdf.pdf")" <<'PY'
import json, sys
r = {x["command"]: x["mean"] for x in json.load(open(sys.argv[1]))["results"]}
print(f"{sys.argv[2]} MB file; PDF sizes: velmo {int(sys.argv[3]):,} bytes, qpdf {int(sys.argv[4]):,} bytes")
print(f"{'step':<10}{'velmo s':>10}{'peer s':>10}{'velmo/peer':>12}")
for step, peer in (("embed", "qpdf-embed"), ("extract", "pdfdetach-extract")):
    v, p = r["velmo-" + step], r[peer]
    print(f"{step:<10}{v:>10.3f}{p:>10.3f}{v/p:>12.3f}")
PY
