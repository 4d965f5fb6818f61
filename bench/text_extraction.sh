#!/usr/bin/env bash
# Times our page text against pdftotext -raw on pages 1..N of the same PDF
# files, one process per file for each: ours with option 8 (raw text from
# the text funnel) and with option 0 (the content-stream extractor), and
# pdftotext -raw. Prints the total times and the ratios ours / pdftotext for
# each option (below 1 is faster), and the median peak resident size of each
# program (by /usr/bin/time) with the ratio ours / pdftotext. Files are the corpus (../shared/corpus,
# or $CORPUS_DIR) unless given. A file on which any of the three runs out of
# time or fails is left out of every total and listed. Other work on the
# machine disturbs the figures: pin the run, e.g. `taskset -c 6,7 ...`.
#   bench/text_extraction.sh [--pages N] [--timeout S] [file|folder ...]
#     --pages N    pages 1..N of every file (default 3)
#     --timeout S  seconds per file and program (default 60)
# Ours is bench_text_extraction (bench/text_extraction.cpp), built here in
# Release; $VPL_TEXT_EXTRACTION_EXE runs another build.
set -euo pipefail
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
BUILD="$ROOT/build/bench"
PAGES=3
TIMEOUT=60
INPUTS=()
while [ $# -gt 0 ]; do
    case "$1" in
        --pages) PAGES="$2"; shift 2 ;;
        --timeout) TIMEOUT="$2"; shift 2 ;;
        -h|--help) sed -n '2,15p' "$0"; exit 0 ;;
        *) INPUTS+=("$1"); shift ;;
    esac
done
if [ ${#INPUTS[@]} -eq 0 ]; then
    INPUTS=("${CORPUS_DIR:-$ROOT/../shared/corpus}")
fi
command -v pdftotext >/dev/null || { echo "pdftotext is not installed (tools/deps)" >&2; exit 1; }
[ -x /usr/bin/time ] || { echo "/usr/bin/time is not installed (tools/deps)" >&2; exit 1; }

OURS="${VPL_TEXT_EXTRACTION_EXE:-}"
if [ -z "$OURS" ]; then
    export CCACHE_BASEDIR="$ROOT" CCACHE_NOHASHDIR=1
    cmake -S "$ROOT" -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=Release -DVPL_BENCH=ON \
        -DVPL_SANITIZE=OFF -DVPL_TESTS=OFF -DCMAKE_UNITY_BUILD=ON \
        -DCMAKE_C_COMPILER_LAUNCHER=ccache -DCMAKE_CXX_COMPILER_LAUNCHER=ccache >/dev/null
    if ! cmake --build "$BUILD" --target bench_text_extraction -- -j2 >/dev/null 2>&1; then
        echo "bench_text_extraction does not build" >&2
        exit 1
    fi
    OURS="$BUILD/bench/bench_text_extraction"
fi

. "$ROOT/bench/pdf_inputs.sh"
pdf_inputs

now() { date +%s.%N; }
RSS=$(mktemp)
trap 'rm -f "$RSS"' EXIT
# Runs a command with the time limit; prints "<seconds> <exit status> <peak KB>".
# The peak comes from /usr/bin/time, which starts the program from a small
# process of its own.
timed() {
    local t0 t1 rc
    t0=$(now)
    set +e
    /usr/bin/time -f %M -o "$RSS" timeout --kill-after=5 "$TIMEOUT" "$@" >/dev/null 2>&1
    rc=$?
    set -e
    t1=$(now)
    echo "$(awk -v a="$t0" -v b="$t1" 'BEGIN { printf "%.6f", b - a }') $rc $(tail -n 1 "$RSS")"
}
median() { sort -n | awk '{ v[NR] = $1 } END { if (NR == 0) print 0; else if (NR % 2) print v[(NR + 1) / 2]; else print (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }

PEAKS8=()
PEAKS0=()
PEAKSP=()
option8_total=0
option0_total=0
peer_total=0
files=0
left=0
for f in "${FILES[@]}"; do
    read -r t8 rc8 m8 < <(timed "$OURS" 8 "$f" 1 "$PAGES")
    read -r t0 rc0 m0 < <(timed "$OURS" 0 "$f" 1 "$PAGES")
    read -r tp rcp mp < <(timed pdftotext -q -raw -enc UTF-8 -f 1 -l "$PAGES" "$f" -)
    if [ "$rc8" -ne 0 ] || [ "$rc0" -ne 0 ] || [ "$rcp" -ne 0 ]; then
        echo "left out (exit status: ours 8 $rc8, ours 0 $rc0, pdftotext $rcp): $f"
        left=$((left + 1))
        continue
    fi
    option8_total=$(awk -v a="$option8_total" -v b="$t8" 'BEGIN { printf "%.6f", a + b }')
    option0_total=$(awk -v a="$option0_total" -v b="$t0" 'BEGIN { printf "%.6f", a + b }')
    peer_total=$(awk -v a="$peer_total" -v b="$tp" 'BEGIN { printf "%.6f", a + b }')
    PEAKS8+=("$m8")
    PEAKS0+=("$m0")
    PEAKSP+=("$mp")
    files=$((files + 1))
done
if [ "$files" -eq 0 ]; then
    echo "no file read by all three" >&2
    exit 1
fi
awk -v n="$files" -v l="$left" -v p="$PAGES" -v o8="$option8_total" -v o0="$option0_total" \
    -v pt="$peer_total" 'BEGIN {
    printf "%d files, pages 1-%d (%d left out)\n", n, p, l
    printf "time: ours option 8 %.2f s, ours option 0 %.2f s, pdftotext -raw %.2f s\n", o8, o0, pt
    printf "ours/pdftotext: option 8 %.3f, option 0 %.3f\n", o8 / pt, o0 / pt
}'
med8=$(printf '%s\n' "${PEAKS8[@]}" | median)
med0=$(printf '%s\n' "${PEAKS0[@]}" | median)
medp=$(printf '%s\n' "${PEAKSP[@]}" | median)
awk -v m8="$med8" -v m0="$med0" -v mp="$medp" 'BEGIN {
    printf "median peak: ours option 8 %.1f MB, ours option 0 %.1f MB, pdftotext -raw %.1f MB\n", m8 / 1024, m0 / 1024, mp / 1024
    printf "median peak ours/pdftotext: option 8 %.3f, option 0 %.3f\n", m8 / mp, m0 / mp
}'
