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
. "$ROOT/bench/direct_measure.sh"
direct_measure_build

. "$ROOT/bench/pdf_inputs.sh"
pdf_inputs

PEER=peer
WANTED="$OPS"
OPS_TABLE=$(printf '%s\t%s\t%s\t%s\n' \
    linearize "{ours} linearize {f} {out}" "qpdf --linearize {f} {out}" "{out}" \
    transform1 "{ours} transform1 {f} {out}" "qpdf {f} {out}" "{out}" \
    transform2 "{ours} transform2 {f} {out}" "qpdf {f} {out}" "{out}" \
    merge "{ours} merge {f} {out}" "qpdf --empty --pages {f} {f} -- {out}" "{out}" \
    text "{ours} text {f}" "pdftotext -raw {f} {txt}" - \
    render "{ours} render {f} {png}" "mutool draw -q -r 72 -o {png} {f} N" "{png}")
direct_measure
