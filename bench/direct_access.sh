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
. "$ROOT/bench/direct_measure.sh"
direct_measure_build

. "$ROOT/bench/pdf_inputs.sh"
pdf_inputs

PEER=qpdf
STARTUP="qpdf --version"
OPS_TABLE=$(printf '%s\t%s\t%s\t%s\n' \
    open "{ours} count {f}" "qpdf --show-npages {f}" - \
    rewrite "{ours} save {f} {out}" "qpdf {f} {out}" "{out}")
direct_measure
