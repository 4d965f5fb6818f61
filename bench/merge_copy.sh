#!/usr/bin/env bash
# Times merging two large corpus files and copying every page of the first
# in reverse order, one process each, against the peers on the same files:
#   merge:   bench_merge_copy merge a b    vs  qpdf --empty --pages a.pdf b.pdf -- out.pdf
#                                          and mutool merge -o out.pdf a.pdf b.pdf
#   reverse: bench_merge_copy reverse a    vs  qpdf --empty --pages a.pdf z-1 -- out.pdf
#                                          and mutool merge -o out.pdf a.pdf N-1
# Every output is checked first (qpdf --check, page count), then each
# command is timed by hyperfine and the ratios printed (ours / peer; below 1
# is faster).
#   bench/merge_copy.sh [runs] [a.pdf b.pdf]...
# Without files: the corpus's pdfjs/tracemonkey.pdf (14 pages, 1 MB of
# fonts and text) with pdfjs/pdkids.pdf (55 pages), and qpdf/image-streams.pdf
# (9 pages, 3 MB of images) with pdfjs/issue19971.pdf.
set -euo pipefail
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
RUNS="${1:-5}"
[ $# -gt 0 ] && shift
BUILD="$ROOT/build/bench"
CORPUS="${CORPUS_DIR:-$ROOT/../shared/corpus}"
[ -d "$CORPUS" ] || CORPUS=/work/shared/corpus

PAIRS=("$@")
if [ ${#PAIRS[@]} -eq 0 ]; then
    PAIRS=("$CORPUS/pdfjs/tracemonkey.pdf" "$CORPUS/pdfjs/pdkids.pdf"
        "$CORPUS/qpdf/image-streams.pdf" "$CORPUS/pdfjs/issue19971.pdf")
fi
if [ $(( ${#PAIRS[@]} % 2 )) -ne 0 ]; then
    echo "files come in pairs" >&2
    exit 2
fi
for TOOL in qpdf mutool hyperfine; do
    command -v "$TOOL" >/dev/null || { echo "$TOOL is not installed (tools/deps)" >&2; exit 1; }
done

export CCACHE_BASEDIR="$ROOT" CCACHE_NOHASHDIR=1
cmake -S "$ROOT" -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=Release -DVPL_BENCH=ON -DVPL_TESTS=OFF \
    -DVPL_SANITIZE=OFF -DCMAKE_C_COMPILER_LAUNCHER=ccache -DCMAKE_CXX_COMPILER_LAUNCHER=ccache \
    >/dev/null
cmake --build "$BUILD" --target bench_merge_copy -- -j4 >/dev/null
BENCH="$BUILD/bench/bench_merge_copy"

WORK="$(mktemp -d)"
trap 'rm -rf "$WORK"' EXIT

pages() { qpdf --show-npages "$1" 2>/dev/null || echo "?"; }
# qpdf --check exits 0 when clean, 3 on warnings alone, 2 on errors.
check() {
    local RC=0
    qpdf --check "$1" >/dev/null 2>&1 || RC=$?
    case $RC in 0) echo clean ;; 3) echo warnings ;; *) echo "errors" ;; esac
}

ARGS=()
ROWS=()
I=0
while [ $I -lt ${#PAIRS[@]} ]; do
    A="${PAIRS[$I]}"
    B="${PAIRS[$((I + 1))]}"
    I=$((I + 2))
    NA=$(pages "$A")
    NB=$(pages "$B")
    K="$I"
    echo "$(basename "$A") ($NA pages, $(stat -c %s "$A") bytes, source $(check "$A")) +" \
        "$(basename "$B") ($NB pages, $(stat -c %s "$B") bytes, source $(check "$B"))"

    declare -A CMD=(
        [velmo-merge]="$BENCH merge '$A' '$B' '$WORK/velmo-merge-$K.pdf'"
        [qpdf-merge]="qpdf --empty --pages '$A' '$B' -- '$WORK/qpdf-merge-$K.pdf'"
        [mutool-merge]="mutool merge -o '$WORK/mutool-merge-$K.pdf' '$A' '$B'"
        [velmo-reverse]="$BENCH reverse '$A' '$WORK/velmo-reverse-$K.pdf'"
        [qpdf-reverse]="qpdf --empty --pages '$A' z-1 -- '$WORK/qpdf-reverse-$K.pdf'"
        [mutool-reverse]="mutool merge -o '$WORK/mutool-reverse-$K.pdf' '$A' N-1"
    )
    for NAME in velmo-merge qpdf-merge mutool-merge velmo-reverse qpdf-reverse mutool-reverse; do
        # qpdf exits 3 on warnings about the sources; the output is written.
        sh -c "${CMD[$NAME]}" >/dev/null 2>&1 || true
        OUT="$WORK/$NAME-$K.pdf"
        if [ -f "$OUT" ]; then
            echo "  $NAME: $(pages "$OUT") pages, $(stat -c %s "$OUT") bytes, $(check "$OUT")"
        else
            echo "  $NAME: no output"
            # Timing work that fails says nothing.
            case $NAME in velmo-*) exit 1 ;; esac
        fi
        ARGS+=(-n "$NAME $K" "${CMD[$NAME]}")
    done
    ROWS+=("$K $(basename "$A") $(basename "$B")")
    unset CMD
done

hyperfine -N --warmup 1 --runs "$RUNS" -i --export-json "$WORK/times.json" "${ARGS[@]}" \
    >/dev/null 2>&1

printf '%s\n' "${ROWS[@]}" >"$WORK/rows.txt"
python3 - "$WORK/times.json" "$WORK/rows.txt" <<'PY'
import json, sys
t = {r["command"]: r["mean"] for r in json.load(open(sys.argv[1]))["results"]}
rows = [l.split(" ", 2) for l in open(sys.argv[2]).read().splitlines()]
print()
print(f"{'operation':<46}{'velmo ms':>10}{'qpdf ms':>10}{'mutool ms':>11}"
      f"{'velmo/qpdf':>12}{'velmo/mutool':>14}")
for k, a, b in rows:
    for op, what in (("merge", f"merge {a} + {b}"), ("reverse", f"reverse {a}")):
        v, q, m = (t[f"{who}-{op} {k}"] for who in ("velmo", "qpdf", "mutool"))
        print(f"{what[:45]:<46}{v*1000:>10.1f}{q*1000:>10.1f}{m*1000:>11.1f}"
              f"{v/q:>12.2f}{v/m:>14.2f}")
PY
