#!/usr/bin/env bash
# Peak memory (maximum resident set, /usr/bin/time -v) and time of our page
# rendering against `mutool draw` on the same pages, one process per file,
# PNG at 72 dpi, the runs of both interleaved and repeated; medians shown.
#   bench/render_memory.sh [--runs N] [--pin CPUS] [--corpus] [--limit K]
#                          [--ratio R] [--sets] [--scans] [file ...]
#     --runs N    runs of each renderer on each file (default 3; medians)
#     --pin CPUS  taskset CPU list every run is pinned to (default: none)
#     --cpu       time a run by its user and system seconds, not by the
#                 wall clock (steadier on a machine busy with other work)
#     --sets      the generated sets (render_memory_gen.py), each file whole
#                 or its pages 1-3:
#                   book    a 352-page book whose two plates are CCITT
#                           Group 4 image masks of 8992 x 10384 and
#                           9258 x 12259 (all pages)
#                   jbig2   eight 300-dpi A4 JBIG2 scans, one page with a
#                           2480 x 3506 RGB picture under it (all pages)
#                   smask   a page of 80 images and a 34862 x 4332 banner
#                           with a soft mask of its size
#                   shading a page of function-based, axial and radial
#                           shadings over sampled, PostScript, exponential
#                           and stitching functions
#     --scans     scanned pages (render_memory_gen.py scans), all pages:
#                   scans-gray  four 600-dpi letter pages, each a CCITT
#                               Group 4 image of 5100 x 6600 1-bit
#                               DeviceGray samples drawn over the page
#                   scans-mask  the same as image masks painted in a colour
#     --corpus    pages 1-3 of every corpus file (../shared/corpus or
#                 $CORPUS_DIR), one run each unless --runs; prints the files
#                 above R times mutool's peak memory (--ratio, default 1.5)
#     --limit K   at most K corpus files
#     file ...    these files, pages 1-3
# Ours is bench_render_pages (bench/render_pages.sh builds it), or
# $VPL_RENDER_PAGES_EXE. $VPL_RENDER_PAGES_BEFORE names a second build of
# ours (e.g. the branch point), run beside it: each line then has both.
# A line per file: "<name> ours <MB> <s> [before <MB> <s>] mutool <MB> <s>
# time <ours/mutool s> ratio <ours/mutool MB>".
set -euo pipefail
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
RUNS=3
PIN=""
SETS=0
SCANS=0
CPU=0
CORPUS=0
LIMIT=0
RATIO=1.5
INPUTS=()
while [ $# -gt 0 ]; do
    case "$1" in
        --runs) RUNS="$2"; shift 2 ;;
        --pin) PIN="$2"; shift 2 ;;
        --sets) SETS=1; shift ;;
        --scans) SCANS=1; shift ;;
        --corpus) CORPUS=1; shift ;;
        --limit) LIMIT="$2"; shift 2 ;;
        --ratio) RATIO="$2"; shift 2 ;;
        --cpu) CPU=1; shift ;;
        -h|--help) sed -n '2,37p' "$0"; exit 0 ;;
        *) INPUTS+=("$1"); shift ;;
    esac
done
for tool in mutool qpdf tiffcp; do
    command -v "$tool" >/dev/null || { echo "$tool is not installed (tools/deps)" >&2; exit 1; }
done
OURS="${VPL_RENDER_PAGES_EXE:-}"
if [ -z "$OURS" ]; then
    BUILD="$ROOT/build/bench"
    cmake -S "$ROOT" -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=Release -DVPL_BENCH=ON -DVPL_SANITIZE=OFF \
        -DVPL_TESTS=OFF -DCMAKE_CXX_COMPILER_LAUNCHER=ccache >/dev/null
    cmake --build "$BUILD" --target bench_render_pages >/dev/null
    OURS="$BUILD/bench/bench_render_pages"
fi
BEFORE="${VPL_RENDER_PAGES_BEFORE:-}"
WORK="$(mktemp -d)"
trap 'rm -rf "$WORK"' EXIT
PINNED=()
[ -n "$PIN" ] && PINNED=(taskset -c "$PIN")

# "<peak kB> <seconds>" of one run of a command, or "x x" when it failed
# to end by itself within five minutes.
measure() {
    rm -rf "$WORK/out" "$WORK/rusage"
    mkdir -p "$WORK/out"
    set +e
    timeout --kill-after=5 300 "${PINNED[@]}" /usr/bin/time -f "%M %e %U %S" -o "$WORK/rusage" "$@" \
        >/dev/null 2>&1
    local rc=$?
    set -e
    if [ "$rc" -ge 124 ] || [ ! -s "$WORK/rusage" ]; then echo "x x"; return; fi
    tail -n 1 "$WORK/rusage" | awk -v cpu="$CPU" '{ if (cpu == 1) printf "%s %.2f\n", $1, $3 + $4;
                                                    else print $1, $2 }'
}
median() { sort -n | awk '{ v[NR] = $1 } END { if (NR == 0) print "x"; else print v[int((NR + 1) / 2)] }'; }

# One file: every renderer RUNS times, interleaved; prints the line.
run_file() {
    local f="$1" name="$2" last="$3" i kb s
    local -a ok om ob to tm tb
    for ((i = 0; i < RUNS; i++)); do
        read -r kb s < <(measure "$OURS" "$f" 1 "$last" 72 "$WORK/out")
        ok+=("$kb"); to+=("$s")
        if [ -n "$BEFORE" ]; then
            read -r kb s < <(measure "$BEFORE" "$f" 1 "$last" 72 "$WORK/out")
            ob+=("$kb"); tb+=("$s")
        fi
        read -r kb s < <(measure mutool draw -q -r 72 -F png -o "$WORK/out/p%04d.png" "$f" "1-$last")
        om+=("$kb"); tm+=("$s")
    done
    local mo mm mb so sm sb
    mo=$(printf '%s\n' "${ok[@]}" | { grep -v x || true; } | median)
    mm=$(printf '%s\n' "${om[@]}" | { grep -v x || true; } | median)
    so=$(printf '%s\n' "${to[@]}" | { grep -v x || true; } | median)
    sm=$(printf '%s\n' "${tm[@]}" | { grep -v x || true; } | median)
    local extra=""
    if [ -n "$BEFORE" ]; then
        mb=$(printf '%s\n' "${ob[@]}" | { grep -v x || true; } | median)
        sb=$(printf '%s\n' "${tb[@]}" | { grep -v x || true; } | median)
        extra=$(awk -v k="$mb" -v s="$sb" 'BEGIN { if (k == "x") print "before x x";
                else printf "before %.1f %s", k / 1024, s }')
    fi
    awk -v n="$name" -v ko="$mo" -v so="$so" -v km="$mm" -v sm="$sm" -v e="$extra" 'BEGIN {
        if (ko == "x" || km == "x") { printf "%s ours %s mutool %s (failed)\n", n, ko, km; exit }
        printf "%s ours %.1f %s %s mutool %.1f %s time %.3f ratio %.3f\n", n, ko / 1024, so, e,
               km / 1024, sm, (sm > 0 ? so / sm : 0), ko / km }'
}

if [ "$SETS" -eq 1 ]; then
    font_dir=/usr/share/fonts/truetype/dejavu
    gen="$ROOT/bench/render_memory_gen.py"
    python3 "$gen" fax-book "$WORK/book.pdf" 352 "$font_dir/DejaVuSerif.ttf" "$font_dir/DejaVuSans-Bold.ttf"
    python3 "$gen" jbig2 "$WORK/jbig2.pdf"
    python3 "$gen" smask-page "$WORK/smask.pdf"
    python3 "$gen" shading "$WORK/shading.pdf"
    run_file "$WORK/book.pdf" book 352
    run_file "$WORK/jbig2.pdf" jbig2 8
    run_file "$WORK/smask.pdf" smask 1
    run_file "$WORK/shading.pdf" shading 1
fi
if [ "$SCANS" -eq 1 ]; then
    for kind in gray mask; do
        python3 "$ROOT/bench/render_memory_gen.py" scans "$WORK/scans-$kind.pdf" "$kind"
        run_file "$WORK/scans-$kind.pdf" "scans-$kind" 4
    done
fi

FILES=()
if [ "$CORPUS" -eq 1 ]; then
    while IFS= read -r f; do FILES+=("$f"); done < <(find "${CORPUS_DIR:-$ROOT/../shared/corpus}" \
        -name '*.pdf' -type f | sort)
    [ "$LIMIT" -gt 0 ] && [ ${#FILES[@]} -gt "$LIMIT" ] && FILES=("${FILES[@]:0:$LIMIT}")
fi
FILES+=("${INPUTS[@]}")
for f in "${FILES[@]}"; do
    n=$(qpdf --show-npages "$f" 2>/dev/null || true)
    [[ "$n" =~ ^[0-9]+$ ]] && [ "$n" -ge 1 ] || continue
    run_file "$f" "$f" $(( n < 3 ? n : 3 ))
done | tee "$WORK/lines"
if [ ${#FILES[@]} -gt 0 ]; then
    echo "files above $RATIO times mutool's peak memory:"
    awk -v r="$RATIO" '$2 == "ours" && $NF + 0 > r { print "  " $0 }' "$WORK/lines"
fi
