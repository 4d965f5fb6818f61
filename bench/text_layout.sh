#!/usr/bin/env bash
# Times 200 pages of justified paragraphs set through the library (wrapped
# blocks and boxes, Times-Roman 10 on 12, a 6-inch column) against groff -ms
# setting the same paragraphs on the same geometry to PDF, one process each,
# in one hyperfine run, and prints the ratio of the median times.
#   bench/text_layout.sh [runs]
set -euo pipefail
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
RUNS="${1:-10}"
BUILD="$ROOT/build/bench"

export CCACHE_BASEDIR="$ROOT" CCACHE_NOHASHDIR=1
cmake -S "$ROOT" -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=Release -DVPL_BENCH=ON -DVPL_TESTS=OFF \
    -DVPL_SANITIZE=OFF -DCMAKE_C_COMPILER_LAUNCHER=ccache -DCMAKE_CXX_COMPILER_LAUNCHER=ccache \
    >/dev/null
cmake --build "$BUILD" --target bench_text_layout -- -j3 >/dev/null
BENCH="$BUILD/bench/bench_text_layout"

WORK="$(mktemp -d)"
trap 'rm -rf "$WORK"' EXIT
# The paragraphs the library's 200 pages hold, as -ms input.
"$BENCH" --ms "$WORK/text.ms"

hyperfine --warmup 1 --runs "$RUNS" --export-json "$WORK/times.json" \
    -n velmo "$BENCH $WORK/velmo.pdf" \
    -n groff "groff -Tpdf -ms $WORK/text.ms > $WORK/groff.pdf"

echo "pages: velmo $(qpdf --show-npages "$WORK/velmo.pdf"), groff $(qpdf --show-npages "$WORK/groff.pdf");" \
    "words: velmo $(pdftotext "$WORK/velmo.pdf" - | wc -w)," \
    "groff $(pdftotext "$WORK/groff.pdf" - | wc -w) (with its page numbers)"
python3 - "$WORK/times.json" <<'PY'
import json, sys
r = {x["command"]: x for x in json.load(open(sys.argv[1]))["results"]}
v, g = r["velmo"], r["groff"]
print(f"median: velmo {v['median']*1000:.1f} ms, groff -Tpdf -ms {g['median']*1000:.1f} ms, "
      f"ratio velmo/groff {v['median']/g['median']:.3f}")
print(f"total of {len(v['times'])} runs: velmo {sum(v['times']):.2f} s, "
      f"groff {sum(g['times']):.2f} s, ratio {sum(v['times'])/sum(g['times']):.3f}")
PY
