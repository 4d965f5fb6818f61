#!/usr/bin/env bash
# Times the conversion tool's PDF-to-images page (every page at 72 dpi,
# through its convert handler on the null host) against
# pdftoppm -r 72 -cropbox on the same long PDF, in JPG, PNG and TIFF, in one
# run: the tool with its pages drawn on one thread and on the cores it may
# use, and pdftoppm. It prints the ratios of the mean times and checks that
# both runs of the tool wrote the same files, byte for byte.
#   [RUNS=n] [FORMATS="JPG PNG TIFF"] bench/app_pdf_to_images.sh [pdf]
# Without a PDF, a 310-page book is put together from papers and documents
# of the corpus (../shared/corpus or $CORPUS_DIR) with qpdf.
#
# The tool draws pages on min(cores of its affinity mask, 8) threads;
# VPL_PAGE_THREADS=n in its environment sets the number (1: every page on
# the window's thread, as the single-thread runs here do).
set -euo pipefail
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
CORPUS="${CORPUS_DIR:-$ROOT/../shared/corpus}"
BUILD="${VPL_BENCH_BUILD:-$ROOT/build/bench}"
for t in pdftoppm pdfinfo hyperfine qpdf; do
    command -v "$t" >/dev/null || { echo "$t missing (tools/deps)" >&2; exit 2; }
done

cmake -S "$ROOT" -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=Release -DVPL_SANITIZE=OFF \
    -DVPL_BENCH=ON -DVPL_TESTS=OFF -DCMAKE_CXX_COMPILER_LAUNCHER=ccache >/dev/null
cmake --build "$BUILD" --parallel 3 --target bench_app_pdf_to_images >/dev/null
BENCH="$BUILD/bench/bench_app_pdf_to_images"

WORK="$(mktemp -d)"
trap 'rm -rf "$WORK"' EXIT
if [ $# -ge 1 ]; then
    PDF="$1"
else
    PDF="$WORK/book.pdf"
    P="$CORPUS/pdfjs"
    BOOK=()
    for f in tracemonkey.pdf pdkids.pdf calrgb.pdf highlights.pdf comments.pdf \
             issue19239.pdf tracemonkey_with_annotations.pdf; do
        [ -f "$P/$f" ] || { echo "no $P/$f (set CORPUS_DIR)" >&2; exit 2; }
        BOOK+=("$P/$f")
    done
    # The 14-page paper and its annotated copies thrice more make it long.
    for i in 1 2 3; do
        BOOK+=("$P/tracemonkey.pdf" "$P/bug1992868.pdf" "$P/issue12337.pdf" \
               "$P/tracemonkey_annotation_on_page_8.pdf")
    done
    qpdf --no-warn --warning-exit-0 --empty --pages "${BOOK[@]}" -- "$PDF"
fi
[ -f "$PDF" ] || { echo "no PDF at $PDF" >&2; exit 2; }
PAGES=$(pdfinfo "$PDF" | awk '/^Pages:/ { print $2 }')
CORES=$(nproc)
DRAWERS=$(( CORES < 8 ? CORES : 8 ))
# The goal: at most the one-thread time / min(cores, 4) * 1.25.
THREADS=$(( CORES < 4 ? CORES : 4 ))
echo "$PDF: $PAGES pages at 72 dpi; $CORES cores may be used, $DRAWERS drawing threads"
echo "load average: $(cut -d' ' -f1-3 /proc/loadavg) (other work on the machine skews the times)"

for FMT in ${FORMATS:-JPG PNG TIFF}; do
    case "$FMT" in
        JPG) OPT=-jpeg ;;
        PNG) OPT=-png ;;
        TIFF) OPT=-tiff ;;
        *) echo "unknown format $FMT" >&2; exit 2 ;;
    esac
    echo
    echo "== $FMT"
    # One run of each first: the tool's two runs write the same files,
    # every run a file per page.
    rm -rf "$WORK/one" "$WORK/all" "$WORK/ppm"
    mkdir "$WORK/ppm"
    VPL_PAGE_THREADS=1 "$BENCH" "$PDF" "$WORK/one" "$FMT"
    "$BENCH" "$PDF" "$WORK/all" "$FMT"
    pdftoppm -r 72 -cropbox "$OPT" "$PDF" "$WORK/ppm/p"
    echo "files written: one thread $(ls "$WORK/one" | wc -l), all cores $(ls "$WORK/all" | wc -l)," \
         "pdftoppm $(ls "$WORK/ppm" | wc -l)"
    if diff -rq "$WORK/one" "$WORK/all" >/dev/null; then
        echo "one-thread and all-core files: byte-identical"
    else
        echo "one-thread and all-core files DIFFER:" >&2
        diff -rq "$WORK/one" "$WORK/all" | head >&2
        exit 1
    fi

    hyperfine --warmup 1 --runs "${RUNS:-5}" --export-json "$WORK/times.json" --style basic \
        --prepare "rm -rf $WORK/one $WORK/all $WORK/ppm && mkdir $WORK/ppm" \
        -n one "VPL_PAGE_THREADS=1 $BENCH '$PDF' $WORK/one $FMT" \
        -n all "$BENCH '$PDF' $WORK/all $FMT" \
        -n pdftoppm "pdftoppm -r 72 -cropbox $OPT '$PDF' $WORK/ppm/p" >/dev/null

    python3 - "$WORK/times.json" "$THREADS" <<'PY'
import json, sys
r = {x["command"]: x["mean"] for x in json.load(open(sys.argv[1]))["results"]}
n = int(sys.argv[2])
one, allc, ppm = r["one"], r["all"], r["pdftoppm"]
goal = one / n * 1.25
print(f"one thread {one:.2f} s, all cores {allc:.2f} s, pdftoppm {ppm:.2f} s")
print(f"all/one {allc/one:.3f} (goal <= {1.25/n:.3f}: {'met' if allc <= goal else 'NOT met'}), "
      f"one/pdftoppm {one/ppm:.3f}, all/pdftoppm {allc/ppm:.3f} "
      f"({'met' if allc <= ppm else 'NOT met'} on this machine)")
PY
done
