#!/usr/bin/env bash
# Times about 500 letter pages of generated marked-up text flowed through
# the library (DrawHTMLTextBox, each page's box fed the text the previous box
# handed back; Helvetica 10 in a 468 x 648 pt box) against pango-view
# setting the same text written as Pango markup (the same words, bold,
# italic, bold italic and colour spans, paragraphs) at the same font, size
# and wrapping width, one process each, in one hyperfine run, and prints the
# ratio of the mean times, ours over pango-view's.
#
# pango-view does not paginate: with -o x.pdf it lays the whole text out as
# one layout and writes a single PDF page as tall as the text (about 500
# box heights, so several hundred thousand points), 468 pt wide plus its
# margin. It has no paragraph spacing in markup, so the Pango text has an
# empty line at half the size between paragraphs, as the library's
# paragraphs have half a line between them. Its --height only ellipsizes.
#
# The same run times a table of 10,000 rows (four columns, plain and
# marked-up cells, automatic heights) filled and drawn across A4 pages with
# DrawTableRows from the row after GetTableLastDrawnRow, reported per 1,000
# rows; no Debian tool lays out tables of HTML cells to compare with.
#
# pango-view's time grows faster than the text (about 2 s for 200
# paragraphs, 6.5 s for 400, 20 s for 800 on one core), so on the whole text
# one run of it takes minutes: there is no warm-up run.
#   bench/html_layout.sh [runs]
set -euo pipefail
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
RUNS="${1:-3}"
BUILD="$ROOT/build/bench"

export CCACHE_BASEDIR="$ROOT" CCACHE_NOHASHDIR=1
cmake -S "$ROOT" -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=Release -DVPL_BENCH=ON -DVPL_TESTS=OFF \
    -DVPL_SANITIZE=OFF -DCMAKE_C_COMPILER_LAUNCHER=ccache -DCMAKE_CXX_COMPILER_LAUNCHER=ccache \
    >/dev/null
cmake --build "$BUILD" --target bench_html_layout -- -j3 >/dev/null
BENCH="$BUILD/bench/bench_html_layout"

WORK="$(mktemp -d)"
trap 'rm -rf "$WORK"' EXIT
"$BENCH" pango "$WORK/text.pango"

hyperfine --runs "$RUNS" --export-json "$WORK/times.json" \
    -n velmo "$BENCH flow $WORK/velmo.pdf" \
    -n pango-view "pango-view -q --markup --font='Helvetica 10' --width=468 --wrap=word \
--dpi=72 -o $WORK/pango.pdf $WORK/text.pango" \
    -n table "$BENCH table $WORK/table.pdf"

# Words as the source has them and as pdftotext reads our pages back (it
# runs the two words around a lone space between two spans together: the
# space moves the next span on but is not drawn). pango-view's page is too
# tall for pdftotext to read back whole words far down it.
echo "flow: velmo $(qpdf --show-npages "$WORK/velmo.pdf") pages," \
    "pango-view $(qpdf --show-npages "$WORK/pango.pdf") page of" \
    "$(pdfinfo "$WORK/pango.pdf" | sed -n 's/^Page size: *//p');" \
    "words: source $(sed 's/<[^>]*>//g' "$WORK/text.pango" | wc -w)," \
    "velmo read back by pdftotext $(pdftotext "$WORK/velmo.pdf" - | wc -w)"
echo "table: 10000 rows on $(qpdf --show-npages "$WORK/table.pdf") A4 pages"
python3 - "$WORK/times.json" <<'PY'
import json, sys
r = {x["command"]: x for x in json.load(open(sys.argv[1]))["results"]}
v, p, t = r["velmo"], r["pango-view"], r["table"]
print(f"flow mean: velmo {v['mean']*1000:.0f} ms, pango-view {p['mean']*1000:.0f} ms, "
      f"ratio velmo/pango-view {v['mean']/p['mean']:.3f}")
print(f"table mean: {t['mean']*1000:.0f} ms for 10,000 rows (filling and drawing), "
      f"{t['mean']*100:.1f} ms per 1,000 rows; no peer: no Debian tool lays out "
      f"tables of HTML cells")
PY
