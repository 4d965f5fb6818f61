#!/usr/bin/env bash
# Times 10,000 symbols of each symbology drawn through the library into one
# saved PDF (bench_barcodes draw) against `zint --batch --filetype=svg` on
# the same data (one SVG a symbol), all in one hyperfine run, and prints
# the ratio of the mean times per symbology.
#   bench/barcodes.sh [runs]
set -euo pipefail
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
RUNS="${1:-3}"
BUILD="$ROOT/build/bench"

export CCACHE_BASEDIR="$ROOT" CCACHE_NOHASHDIR=1
cmake -S "$ROOT" -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=Release -DVPL_BENCH=ON -DVPL_TESTS=OFF \
    -DVPL_SANITIZE=OFF -DCMAKE_C_COMPILER_LAUNCHER=ccache -DCMAKE_CXX_COMPILER_LAUNCHER=ccache \
    >/dev/null
cmake --build "$BUILD" --target bench_barcodes -- -j3 >/dev/null
BENCH="$BUILD/bench/bench_barcodes"

WORK="$(mktemp -d)"
trap 'rm -rf "$WORK"' EXIT
"$BENCH" data "$WORK"

# Our kind name and zint's symbology number.
KINDS=(code39:8 ean13:13 code128:20 postnet:40 i2of5:3 pdf417:55 datamatrix:71 qr:58 imb:85)
ARGS=()
for k in "${KINDS[@]}"; do
    name="${k%%:*}" zb="${k##*:}"
    mkdir -p "$WORK/zint-$name"
    ARGS+=(-n "velmo-$name" "$BENCH draw $name $WORK/$name.txt $WORK/$name.pdf")
    ARGS+=(-n "zint-$name"
        "zint -b $zb --batch --filetype=svg -i $WORK/$name.txt -o $WORK/zint-$name/~~~~~.svg")
done
hyperfine --warmup 1 --runs "$RUNS" --export-json "$WORK/times.json" "${ARGS[@]}" >/dev/null

python3 - "$WORK/times.json" "${KINDS[@]}" <<'PY'
import json, sys
r = {x["command"]: x["mean"] for x in json.load(open(sys.argv[1]))["results"]}
print(f"{'symbology':<12}{'velmo ms':>10}{'zint ms':>10}{'velmo/zint':>12}")
for k in sys.argv[2:]:
    n = k.split(":")[0]
    v, z = r["velmo-" + n], r["zint-" + n]
    print(f"{n:<12}{v*1000:>10.1f}{z*1000:>10.1f}{v/z:>12.3f}")
PY
for k in "${KINDS[@]}"; do
    name="${k%%:*}"
    echo "$name: velmo $(qpdf --show-npages "$WORK/$name.pdf") pages," \
        "zint $(ls "$WORK/zint-$name" | wc -l) SVGs"
done
