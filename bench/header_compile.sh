#!/usr/bin/env bash
# What including the public header costs a program's build: a syntax-only
# compile of a file that includes <velmopdf/VelmoPDF.h> (with the source
# tree's include/ folder and nothing else) against one that includes
# qpdf's <qpdf/QPDF.hh> (libqpdf-dev), timed by hyperfine in one run;
# prints both and the ratio.
#   bench/header_compile.sh [--runs N]
set -euo pipefail
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
RUNS=20
if [ "${1:-}" = "--runs" ]; then RUNS="$2"; fi
for tool in hyperfine g++; do
    command -v "$tool" >/dev/null || { echo "$tool is not installed (tools/deps)" >&2; exit 1; }
done
[ -f /usr/include/qpdf/QPDF.hh ] || { echo "qpdf's headers are not installed (libqpdf-dev)" >&2; exit 1; }
WORK="$(mktemp -d)"
trap 'rm -rf "$WORK"' EXIT
echo '#include <velmopdf/VelmoPDF.h>' > "$WORK/ours.cpp"
echo '#include <qpdf/QPDF.hh>' > "$WORK/qpdf.cpp"
hyperfine -N -w 2 -r "$RUNS" --export-json "$WORK/r.json" \
    "g++ -std=c++20 -fsyntax-only -I$ROOT/include $WORK/ours.cpp" \
    "g++ -std=c++20 -fsyntax-only $WORK/qpdf.cpp" >/dev/null
python3 - "$WORK/r.json" <<'PY'
import json, sys
r = json.load(open(sys.argv[1]))["results"]
ours, qpdf = r[0]["median"], r[1]["median"]
print("velmopdf/VelmoPDF.h %.3f s   qpdf/QPDF.hh %.3f s   ratio %.2f" % (ours, qpdf, ours / qpdf))
PY
