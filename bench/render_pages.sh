#!/usr/bin/env bash
# Times our page rendering against `mutool draw` and `pdftoppm` on the same
# pages of the same PDF files, one process per file for each, and prints the
# total times and their ratios, and the peak memory (maximum resident set of
# each process, by /usr/bin/time -v): the median and the worst file of each,
# the ratios of the medians, and our files above 256 MB by name; a line per
# file ("file <seconds of velmo, mutool, pdftoppm> s <their peak MB> MB
# <file>") comes as it is measured. Files are
# the corpus (../shared/corpus, or $CORPUS_DIR) unless given. Other work on
# the machine disturbs the figures: pin the run, e.g. `taskset -c 6,7 ...`.
#   bench/render_pages.sh [--pages N] [--dpi D] [--limit K] [--timeout S] [--min-text C]
#                         [--text C] [--images] [--scan] [--format png|bmp]
#                         [file|folder ...]
#     --pages N    pages 1..N of every file (default 3; fewer when the file has fewer)
#     --dpi D      resolution of the renders (default 72)
#     --limit K    at most K files (default all)
#     --timeout S  seconds per file and renderer (default 60); a file that runs
#                  out of time in any of the three is left out of all totals
#                  and listed
#     --min-text C only files whose rendered pages hold at least C characters
#                  of text by pdftotext (text-heavy pages)
#     --text C     text-heavy pages as the text-render test picks them: of
#                  pages 1-3, those without annotations whose content shows
#                  text and holds none of BI Do sh gs scn SCN (the engine's
#                  scanner, bench_render_pages --page-kinds), in files where
#                  these pages hold at least C characters by pdftotext; only
#                  these pages are drawn, by all three (pdftoppm in one
#                  process per page, which takes no page list)
#     --images     only files whose rendered pages carry images by pdfimages -list,
#                  none of them fax, JBIG2 or JPEG 2000
#     --scan       add a generated 300-dpi A4 scan: a JPEG page and a Flate page
#     --features   only files that hold shadings, patterns, soft-mask dictionaries
#                  or annotation appearances (by their uncompressed objects)
#     --format F   what the per-file table draws to: png (default; all three
#                  write PNG) or bmp, the pages uncompressed: ours as BMP
#                  through the public class's RenderDocumentToFile (as a
#                  user asks for uncompressed page images), mutool as PPM
#                  (-F ppm), pdftoppm as PPM; the times then weigh the
#                  drawing and the writing of the raster without a
#                  compressor. The report adds each one's user and system
#                  seconds, and the files where ours took more than twice
#                  mutool's time
#     --speed      instead of the per-file table: six sets, each drawn by all
#                  three to an uncompressed colour raster (PPM) and to PNG, with
#                  the total seconds, the ratios and the peak MB (the largest
#                  of any one process) per set and format:
#                  (a) the corpus, pages 1..N (--limit K files at most);
#                  (b) a 120-page book in two embedded TrueType faces from
#                  the installed DejaVu fonts, made here;
#                  (c) one page of 5,000 nested rectangular clips among
#                  small filled paths, some 65,000 path operators, made here;
#                  (d) the same kind of page with 2,000 nested clips that are
#                  no device rectangles (ellipses and turned rectangles);
#                  (e) a page of a few fills with tiling patterns of a 2-unit
#                  cell over large areas, 400 small fills choosing their
#                  pattern again; its text is also read by ours
#                  (bench_text_extraction, option 8) and by pdftotext;
#                  (f) a page of long paths: stroked polylines, filled
#                  curves, and regions clipped by long paths holding many
#                  small fills
#
# Ours is bench_render_pages, built here in Release:
#   bench_render_pages <file.pdf> <first page> <last page> <dpi> <output folder>
#   bench_render_pages <file.pdf> <page,page,...> <dpi> <output folder>
# writes <output folder>/p<page, 4 digits>.png (.bmp with
# VPL_RENDER_RAW=bmp, .ppm with VPL_RENDER_RAW=1) for each page and exits 0 when
# every page rendered cleanly, 1 when a page reported an error (still timed),
# 2 when the file does not load. $VPL_RENDER_PAGES_EXE runs another build.
set -euo pipefail
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
BUILD="$ROOT/build/bench"
PAGES=3
DPI=72
LIMIT=0
TIMEOUT=60
MIN_TEXT=0
TEXT_PAGES=0
IMAGES=0
SCAN=0
FEATURES=0
SPEED=0
FORMAT=png
INPUTS=()
while [ $# -gt 0 ]; do
    case "$1" in
        --pages) PAGES="$2"; shift 2 ;;
        --dpi) DPI="$2"; shift 2 ;;
        --limit) LIMIT="$2"; shift 2 ;;
        --timeout) TIMEOUT="$2"; shift 2 ;;
        --min-text) MIN_TEXT="$2"; shift 2 ;;
        --images) IMAGES=1; shift ;;
        --scan) SCAN=1; shift ;;
        --features) FEATURES=1; shift ;;
        --speed) SPEED=1; shift ;;
        --format) FORMAT="$2"; shift 2 ;;
        --text) TEXT_PAGES="$2"; shift 2 ;;
        -h|--help) sed -n '2,68p' "$0"; exit 0 ;;
        *) INPUTS+=("$1"); shift ;;
    esac
done
if [ ${#INPUTS[@]} -eq 0 ]; then
    INPUTS=("${CORPUS_DIR:-$ROOT/../shared/corpus}")
fi
case "$FORMAT" in
    png|bmp) ;;
    *) echo "--format takes png or bmp" >&2; exit 2 ;;
esac
for tool in mutool pdftoppm qpdf pdftotext pdfimages; do
    command -v "$tool" >/dev/null || { echo "$tool is not installed (tools/deps)" >&2; exit 1; }
done

# $VPL_RENDER_PAGES_EXE names another build of ours (same arguments).
OURS="${VPL_RENDER_PAGES_EXE:-}"
if [ -z "$OURS" ]; then
    cmake -S "$ROOT" -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=Release -DVPL_BENCH=ON -DVPL_SANITIZE=OFF \
        -DVPL_TESTS=OFF -DCMAKE_CXX_COMPILER_LAUNCHER=ccache >/dev/null
    if ! cmake --build "$BUILD" --target bench_render_pages >/dev/null 2>&1; then
        echo "bench_render_pages does not build (bench/render_pages.cpp missing?)" >&2
        exit 1
    fi
    OURS="$BUILD/bench/bench_render_pages"
fi

. "$ROOT/bench/pdf_inputs.sh"
pdf_inputs
if [ "$LIMIT" -gt 0 ] && [ ${#FILES[@]} -gt "$LIMIT" ]; then
    FILES=("${FILES[@]:0:$LIMIT}")
fi

WORK="$(mktemp -d)"
trap 'rm -rf "$WORK"' EXIT

# A scanned A4 page at 300 dpi (2480 x 3508 RGB samples of smooth shading
# with fine detail), once as JPEG and once as Flate data, one page each.
if [ "$SCAN" -eq 1 ]; then
    command -v cjpeg >/dev/null || { echo "cjpeg is not installed (tools/deps)" >&2; exit 1; }
    python3 - "$WORK/scan.ppm" "$WORK/scan.raw" <<'PY'
import sys
w, h = 2480, 3508
rows = bytearray()
for y in range(h):
    row = bytearray(3 * w)
    for x in range(w):
        v = (x * 7 + y * 3) & 255
        row[3 * x] = 200 + (v >> 3) if (x // 40 + y // 60) % 2 else v
        row[3 * x + 1] = (y * 255 // h)
        row[3 * x + 2] = 255 - ((x ^ y) & 63)
    rows += row
open(sys.argv[2], 'wb').write(rows)
open(sys.argv[1], 'wb').write(b'P6\n%d %d\n255\n' % (w, h) + rows)
PY
    cjpeg -quality 85 "$WORK/scan.ppm" > "$WORK/scan.jpg"
    BENCH_DIR="$ROOT/bench" python3 - "$WORK/scan.jpg" "$WORK/scan.raw" "$WORK/scan.pdf" <<'PY'
import os, sys, zlib
sys.path.insert(0, os.environ['BENCH_DIR'])
from render_pages_gen import pdf
jpg = open(sys.argv[1], 'rb').read()
flate = zlib.compress(open(sys.argv[2], 'rb').read(), 6)
objs = [b'<< /Type /Catalog /Pages 2 0 R >>',
        b'<< /Type /Pages /Kids [3 0 R 5 0 R] /Count 2 >>']
def page(content, image):
    return (b'<< /Type /Page /Parent 2 0 R /MediaBox [0 0 595 842] /Contents %d 0 R '
            b'/Resources << /XObject << /Im0 %d 0 R >> >> >>' % (content, image))
draw = b'q 595 0 0 842 0 0 cm /Im0 Do Q'
def stream(d, data):
    return d[:-2] + b' /Length %d >>\nstream\n' % len(data) + data + b'\nendstream'
img = b'<< /Type /XObject /Subtype /Image /Width 2480 /Height 3508 /ColorSpace /DeviceRGB /BitsPerComponent 8 /Filter /%s >>'
objs += [page(4, 7), stream(b'<< >>', draw), page(6, 8), stream(b'<< >>', draw),
         stream(img % b'DCTDecode', jpg), stream(img % b'FlateDecode', flate)]
pdf(objs, sys.argv[3])
PY
    FILES+=("$WORK/scan.pdf")
fi

now() { date +%s.%N; }
# Runs a command with the time limit; prints "<seconds> <exit status> <peak
# resident set in kB>" (0 kB when the command did not end by itself); its
# user and system seconds are left in $WORK/cpu ("<user> <system>").
timed() {
    local t0 t1 rc kb
    rm -f "$WORK/rusage"
    t0=$(now)
    set +e
    timeout --kill-after=5 "$TIMEOUT" /usr/bin/time -v -o "$WORK/rusage" "$@" >/dev/null 2>&1
    rc=$?
    set -e
    t1=$(now)
    kb=$(awk -F': *' '/Maximum resident set size/ { print $2 }' "$WORK/rusage" 2>/dev/null || true)
    awk -F': *' '/User time/ { u = $2 } /System time/ { s = $2 }
                 END { printf "%s %s\n", (u == "" ? 0 : u), (s == "" ? 0 : s) }' \
        "$WORK/rusage" > "$WORK/cpu" 2>/dev/null || echo "0 0" > "$WORK/cpu"
    echo "$(awk -v a="$t0" -v b="$t1" 'BEGIN { printf "%.6f", b - a }') $rc ${kb:-0}"
}
# pdftoppm of a page list: one process per page, as it takes a range only.
pdftoppm_pages() {
    local file="$1" list="$2" out="$3" p
    for p in ${list//,/ }; do
        pdftoppm -q -r "$DPI" -f "$p" -l "$p" ${PPM_FLAG--png} "$file" "$out/p" || return $?
    done
}
export -f pdftoppm_pages
export DPI

# The sets of --speed, each to both formats.
if [ "$SPEED" -eq 1 ]; then
    font_dir=/usr/share/fonts/truetype/dejavu
    [ -f "$font_dir/DejaVuSerif.ttf" ] && [ -f "$font_dir/DejaVuSans-Bold.ttf" ] ||
        { echo "the DejaVu fonts are not installed (fonts-dejavu-core)" >&2; exit 1; }
    python3 "$ROOT/bench/render_pages_gen.py" text "$WORK/book.pdf" 120 \
        "$font_dir/DejaVuSerif.ttf" "$font_dir/DejaVuSans-Bold.ttf"
    python3 "$ROOT/bench/render_pages_gen.py" clip "$WORK/clip.pdf"
    python3 "$ROOT/bench/render_pages_gen.py" clip-shapes "$WORK/clip-shapes.pdf"
    python3 "$ROOT/bench/render_pages_gen.py" tiles "$WORK/tiles.pdf"
    python3 "$ROOT/bench/render_pages_gen.py" paths "$WORK/paths.pdf"
    # "<seconds> <peak kB>" of one renderer on pages 1..last of a file in a
    # format (raw or png), or "x" when it ran out of time or was killed.
    draw() {
        local who="$1" fmt="$2" f="$3" last="$4" out="$WORK/out" t rc kb
        rm -rf "$out"
        mkdir -p "$out"
        case "$who-$fmt" in
            ours-raw) read -r t rc kb < <(VPL_RENDER_RAW=1 timed "$OURS" "$f" 1 "$last" "$DPI" "$out") ;;
            ours-png) read -r t rc kb < <(timed "$OURS" "$f" 1 "$last" "$DPI" "$out") ;;
            mutool-raw) read -r t rc kb < <(timed mutool draw -q -r "$DPI" -F ppm \
                -o "$out/p%04d.ppm" "$f" "1-$last") ;;
            mutool-png) read -r t rc kb < <(timed mutool draw -q -r "$DPI" -F png \
                -o "$out/p%04d.png" "$f" "1-$last") ;;
            pdftoppm-raw) read -r t rc kb < <(timed pdftoppm -q -r "$DPI" -f 1 -l "$last" \
                "$f" "$out/p") ;;
            pdftoppm-png) read -r t rc kb < <(timed pdftoppm -q -r "$DPI" -f 1 -l "$last" -png \
                "$f" "$out/p") ;;
        esac
        if [ "$rc" -ge 124 ]; then echo x; else echo "$t $kb"; fi
    }
    # Totals of a set: "<ours> <mutool> <pdftoppm> <files> <pages>" and the
    # peak kB of each, for a format; files that ran out of time in any of
    # the three left out.
    set_totals() {
        local fmt="$1" o m p f n last to tm tp ko km kp files=0 pages=0
        local po=0 pm=0 pp=0
        o=0 m=0 p=0
        shift
        for f in "$@"; do
            n=$(qpdf --show-npages "$f" 2>/dev/null || true)
            [[ "$n" =~ ^[0-9]+$ ]] && [ "$n" -ge 1 ] || continue
            last=$(( n < PAGES ? n : PAGES ))
            [ "$f" = "$WORK/book.pdf" ] && last=$n
            read -r to ko < <(draw ours "$fmt" "$f" "$last")
            read -r tm km < <(draw mutool "$fmt" "$f" "$last")
            read -r tp kp < <(draw pdftoppm "$fmt" "$f" "$last")
            [ "$to" = x ] || [ "$tm" = x ] || [ "$tp" = x ] && continue
            po=$(( ko > po ? ko : po )) pm=$(( km > pm ? km : pm )) pp=$(( kp > pp ? kp : pp ))
            o=$(awk -v a="$o" -v b="$to" 'BEGIN { printf "%.6f", a + b }')
            m=$(awk -v a="$m" -v b="$tm" 'BEGIN { printf "%.6f", a + b }')
            p=$(awk -v a="$p" -v b="$tp" 'BEGIN { printf "%.6f", a + b }')
            files=$((files + 1))
            pages=$((pages + last))
        done
        echo "$o $m $p $files $pages $po $pm $pp"
    }
    report() {
        local name="$1" fmt="$2" o m p files pages po pm pp
        shift 2
        read -r o m p files pages po pm pp < <(set_totals "$fmt" "$@")
        awk -v n="$name" -v f="$fmt" -v o="$o" -v m="$m" -v p="$p" -v fi="$files" -v pa="$pages" \
            -v ko="$po" -v km="$pm" -v kp="$pp" \
            'BEGIN { printf "%-7s %-4s %4d files %5d pages: velmo %8.3f s, mutool %8.3f s, " \
                     "pdftoppm %8.3f s; velmo/mutool %6.3f, velmo/pdftoppm %6.3f; " \
                     "peak MB %.1f, %.1f, %.1f\n",
                     n, f, fi, pa, o, m, p, (m > 0 ? o / m : 0), (p > 0 ? o / p : 0),
                     ko / 1024, km / 1024, kp / 1024 }'
    }
    for fmt in raw png; do
        report corpus "$fmt" "${FILES[@]}"
        report book "$fmt" "$WORK/book.pdf"
        report clips "$fmt" "$WORK/clip.pdf"
        report shapes "$fmt" "$WORK/clip-shapes.pdf"
        report tiles "$fmt" "$WORK/tiles.pdf"
        report paths "$fmt" "$WORK/paths.pdf"
    done
    # The text of the tiling page: no text is on it, and reading it draws no
    # pattern. Ours is bench_text_extraction beside bench_render_pages.
    TEXT_EXE="${VPL_TEXT_EXTRACTION_EXE:-$(dirname "$OURS")/bench_text_extraction}"
    if [ -z "${VPL_TEXT_EXTRACTION_EXE:-}" ] && [ -z "${VPL_RENDER_PAGES_EXE:-}" ]; then
        cmake --build "$BUILD" --target bench_text_extraction >/dev/null 2>&1 || true
    fi
    if [ -x "$TEXT_EXE" ]; then
        read -r to rc ko < <(timed "$TEXT_EXE" 8 "$WORK/tiles.pdf" 1 1)
        read -r tp rc kp < <(timed pdftotext -q -raw -enc UTF-8 "$WORK/tiles.pdf" -)
        awk -v o="$to" -v p="$tp" -v ko="$ko" -v kp="$kp" \
            'BEGIN { printf "tiles   text: velmo %8.3f s, pdftotext %8.3f s; velmo/pdftotext %6.3f; " \
                     "peak MB %.1f, %.1f\n", o, p, (p > 0 ? o / p : 0), ko / 1024, kp / 1024 }'
    else
        echo "tiles   text: bench_text_extraction not found ($TEXT_EXE)"
    fi
    exit 0
fi

ours_total=0
mutool_total=0
pdftoppm_total=0
files=0
pages=0
skipped=0
ours_errors=0
for f in "${FILES[@]}"; do
    n=$(qpdf --show-npages "$f" 2>/dev/null || true)
    if ! [[ "$n" =~ ^[0-9]+$ ]] || [ "$n" -lt 1 ]; then
        skipped=$((skipped + 1))
        continue
    fi
    last=$(( n < PAGES ? n : PAGES ))
    if [ "$IMAGES" -eq 1 ] && [ "$f" != "$WORK/scan.pdf" ]; then
        list=$(timeout 30 pdfimages -f 1 -l "$last" -list "$f" 2>/dev/null | tail -n +3 || true)
        if [ -z "$list" ] || echo "$list" | awk '{print $9}' | grep -qE '^(ccitt|jbig2|jpx)$'; then
            continue
        fi
    fi
    if [ "$FEATURES" -eq 1 ]; then
        if ! timeout 30 qpdf --qdf --object-streams=disable "$f" - 2>/dev/null |
            grep -aqE '/ShadingType|/PatternType|/SMask *<<|/AP *<<'; then
            continue
        fi
    fi
    if [ "$MIN_TEXT" -gt 0 ]; then
        chars=$(timeout 30 pdftotext -q -f 1 -l "$last" "$f" - 2>/dev/null | tr -d ' \n\t\r\f' |
            wc -m || true)
        if [ "${chars:-0}" -lt "$MIN_TEXT" ]; then
            continue
        fi
    fi
    list="1-$last"
    count=$last
    if [ "$TEXT_PAGES" -gt 0 ]; then
        selected=$(timeout 60 "$OURS" --page-kinds "$f" 2>/dev/null | awk '$1 == "text" { print $2 }' || true)
        [ -z "$selected" ] && continue
        chars=0
        for p in $selected; do
            c=$(timeout 30 pdftotext -q -f "$p" -l "$p" "$f" - 2>/dev/null | tr -d ' \n\t\r\f' |
                wc -m || true)
            chars=$((chars + ${c:-0}))
        done
        [ "$chars" -lt "$TEXT_PAGES" ] && continue
        list=$(echo $selected | tr ' ' ',')
        count=$(echo $selected | wc -w)
    fi
    rm -rf "$WORK/ours" "$WORK/mutool" "$WORK/pdftoppm"
    mkdir -p "$WORK/ours" "$WORK/mutool" "$WORK/pdftoppm"
    # Ours as BMP through the public class with VPL_RENDER_RAW=bmp, set in
    # the environment the timed process inherits (an `env` process before
    # it would be timed as ours: about 2 ms a file).
    ours_raw=
    [ "$FORMAT" = bmp ] && ours_raw=bmp
    if [ "$TEXT_PAGES" -gt 0 ]; then
        read -r to rc_o kb_o < <(VPL_RENDER_RAW=$ours_raw timed "$OURS" "$f" "$list" "$DPI" "$WORK/ours")
    else
        read -r to rc_o kb_o < <(VPL_RENDER_RAW=$ours_raw timed "$OURS" "$f" 1 "$last" "$DPI" "$WORK/ours")
    fi
    read -r cu_o cs_o < "$WORK/cpu"
    if [ "$FORMAT" = bmp ]; then
        read -r tm rc_m kb_m < <(timed mutool draw -q -r "$DPI" -F ppm \
            -o "$WORK/mutool/p%04d.ppm" "$f" "$list")
    else
        read -r tm rc_m kb_m < <(timed mutool draw -q -r "$DPI" -F png \
            -o "$WORK/mutool/p%04d.png" "$f" "$list")
    fi
    read -r cu_m cs_m < "$WORK/cpu"
    PPM_FLAG=-png
    [ "$FORMAT" = bmp ] && PPM_FLAG=
    if [ "$TEXT_PAGES" -gt 0 ]; then
        read -r tp rc_p kb_p < <(timed env PPM_FLAG="$PPM_FLAG" bash -c 'pdftoppm_pages "$@"' _ \
            "$f" "$list" "$WORK/pdftoppm")
    else
        read -r tp rc_p kb_p < <(timed pdftoppm -q -r "$DPI" -f 1 -l "$last" $PPM_FLAG "$f" \
            "$WORK/pdftoppm/p")
    fi
    read -r cu_p cs_p < "$WORK/cpu"
    # 124: the time limit; above it the process was killed (128 + signal).
    if [ "$rc_o" -ge 124 ] || [ "$rc_m" -ge 124 ] || [ "$rc_p" -ge 124 ]; then
        echo "left out (time-out or killed: ours $rc_o, mutool $rc_m, pdftoppm $rc_p): $f"
        skipped=$((skipped + 1))
        continue
    fi
    [ "$rc_o" -ne 0 ] && ours_errors=$((ours_errors + 1))
    ours_total=$(awk -v a="$ours_total" -v b="$to" 'BEGIN { printf "%.6f", a + b }')
    mutool_total=$(awk -v a="$mutool_total" -v b="$tm" 'BEGIN { printf "%.6f", a + b }')
    pdftoppm_total=$(awk -v a="$pdftoppm_total" -v b="$tp" 'BEGIN { printf "%.6f", a + b }')
    printf '%s\t%s\t%s\t%s\t%s %s %s %s %s %s %s %s\n' "$kb_o" "$kb_m" "$kb_p" "$f" \
        "$to" "$tm" "$cu_o" "$cs_o" "$cu_m" "$cs_m" "$cu_p" "$cs_p" >> "$WORK/memory"
    # One line per file as it goes: seconds and peak MB of velmo, mutool, pdftoppm.
    awk -v f="$f" -v to="$to" -v tm="$tm" -v tp="$tp" -v o="$kb_o" -v m="$kb_m" -v p="$kb_p" \
        'BEGIN { printf "file %.3f %.3f %.3f s %.1f %.1f %.1f MB %s\n", to, tm, tp,
                 o / 1024, m / 1024, p / 1024, f }'
    files=$((files + 1))
    pages=$((pages + count))
done

if [ "$files" -eq 0 ]; then
    echo "no file rendered by both" >&2
    exit 1
fi
python3 - "$files" "$pages" "$skipped" "$ours_errors" "$ours_total" "$mutool_total" \
    "$pdftoppm_total" "$DPI" "$WORK/memory" <<'PY'
import statistics, sys
files, pages, skipped, errors = map(int, sys.argv[1:5])
ours, mutool, pdftoppm = map(float, sys.argv[5:8])
dpi, memory = sys.argv[8], sys.argv[9]
print(f"{files} files, {pages} pages at {dpi} DPI ({skipped} files left out, "
      f"{errors} with page errors in ours)")
print(f"time: velmo {ours:.2f} s, mutool {mutool:.2f} s, pdftoppm {pdftoppm:.2f} s; "
      f"velmo/mutool {ours / mutool:.3f}, velmo/pdftoppm {ours / pdftoppm:.3f}")
rows = []
cpu = [0.0] * 6
slow = []
for line in open(memory):
    o, m, p, name, times = line.rstrip("\n").split("\t", 4)
    rows.append((int(o), int(m), int(p), name))
    t = [float(v) for v in times.split()]
    for i in range(6):
        cpu[i] += t[2 + i]
    if t[1] > 0 and t[0] > 2 * t[1]:
        slow.append((t[0] / t[1], name))
print(f"user/system s: velmo {cpu[0]:.2f}/{cpu[1]:.2f}, mutool {cpu[2]:.2f}/{cpu[3]:.2f}, "
      f"pdftoppm {cpu[4]:.2f}/{cpu[5]:.2f}; velmo/mutool user "
      f"{cpu[0] / cpu[2] if cpu[2] else 0:.3f}, system {cpu[1] / cpu[3] if cpu[3] else 0:.3f}")
print(f"files where velmo took more than twice mutool's time: {len(slow)}")
for r, name in sorted(slow, reverse=True):
    print(f"  {r:.2f}x: {name}")
names = ("velmo", "mutool", "pdftoppm")
medians = []
for i, who in enumerate(names):
    kb = [r[i] for r in rows]
    worst = max(rows, key=lambda r: r[i])
    medians.append(statistics.median(kb))
    print(f"peak memory {who}: median {medians[i] / 1024:.1f} MB, worst {worst[i] / 1024:.1f} MB "
          f"({worst[3]})")
print(f"peak memory median velmo/mutool {medians[0] / medians[1]:.3f}, "
      f"velmo/pdftoppm {medians[0] / medians[2]:.3f}")
above = [r for r in rows if r[0] > 256 * 1024]
print(f"velmo files above 256 MB: {len(above)}")
for r in sorted(above, key=lambda r: -r[0]):
    print(f"  {r[0] / 1024:.1f} MB: {r[3]}")
PY
