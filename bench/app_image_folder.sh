#!/usr/bin/env bash
# Times the conversion tool's batch tools on large and mixed pictures
# against mogrify on copies of the same files, in one run, and prints the
# ratio of the mean times for each of:
#   - one 8000 x 8000 PNG converted to JPEG,
#   - a mixed folder (PNG, JPEG, BMP, GIF of several sizes) converted to JPEG,
#   - the same mixed folder scaled to the width 800.
# The tool's convert step writes JPEG at quality 90, as mogrify is asked to.
#   bench/app_image_folder.sh [big side]
set -euo pipefail
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
SIDE="${1:-8000}"
BUILD="${VPL_BENCH_BUILD:-$ROOT/build/bench}"

cmake -S "$ROOT" -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=Release -DVPL_BENCH=ON -DVPL_TESTS=OFF \
    -DCMAKE_CXX_COMPILER_LAUNCHER=ccache >/dev/null
cmake --build "$BUILD" --target bench_app_image_convert bench_app_image_resize \
    --parallel "${VPL_JOBS:-3}" >/dev/null

WORK="$(mktemp -d)"
trap 'rm -rf "$WORK"' EXIT
mkdir "$WORK/big" "$WORK/mixed"
# Photo-like content: smooth areas and detail, so the encoders work as on
# real pictures.
# (ImageMagick's default resource policy refuses to draw a plasma of 64
# million pixels: a smaller one is enlarged.)
/usr/bin/convert -size 1000x1000 plasma:fractal -blur 0x1 -resize "${SIDE}x${SIDE}!" -depth 8 \
    "$WORK/big/big.png"
/usr/bin/convert -size 3000x2000 plasma:fractal -blur 0x1 -depth 8 "$WORK/mixed/photo1.png"
/usr/bin/convert -size 2400x1600 plasma:fractal -blur 0x1 -quality 92 "$WORK/mixed/photo2.jpg"
/usr/bin/convert -size 4000x3000 plasma:fractal -blur 0x1 -quality 90 "$WORK/mixed/photo3.jpeg"
/usr/bin/convert -size 2000x1500 plasma:fractal -blur 0x1 "BMP3:$WORK/mixed/scan.bmp"
/usr/bin/convert -size 1200x900 plasma:fractal -blur 0x1 "$WORK/mixed/chart.gif"
/usr/bin/convert -size 1600x1200 plasma:fractal -blur 0x1 -alpha set -channel A \
    -evaluate set 70% +channel "PNG32:$WORK/mixed/overlay.png"
echo "one ${SIDE}x${SIDE} PNG; mixed folder: $(ls "$WORK/mixed" | tr '\n' ' ')"

ratio() {
    python3 - "$1" "$2" <<'PY'
import json, sys
res = json.load(open(sys.argv[1]))["results"]
r = {x["command"]: x["mean"] for x in res}
# CPU time too: ImageMagick may spread its work over several threads.
c = {x["command"]: x["user"] + x["system"] for x in res}
print(f"{sys.argv[2]}: velmo {r['velmo']:.2f} s, mogrify {r['mogrify']:.2f} s, "
      f"ratio velmo/mogrify {r['velmo']/r['mogrify']:.2f}; CPU velmo {c['velmo']:.2f} s, "
      f"mogrify {c['mogrify']:.2f} s, ratio {c['velmo']/c['mogrify']:.2f}")
PY
}

# Each run works on fresh copies: the tools write beside or over the files
# they read.
run() {  # name, folder, velmo command, mogrify command, runs
    hyperfine --runs "$5" --export-json "$WORK/$1.json" \
        --prepare "rm -rf $WORK/a $WORK/b && cp -r $WORK/$2 $WORK/a && cp -r $WORK/$2 $WORK/b" \
        -n velmo "$3" -n mogrify "$4" >/dev/null
    ratio "$WORK/$1.json" "$1"
}
run "PNG to JPEG, ${SIDE}x${SIDE}" big "$BUILD/bench/bench_app_image_convert $WORK/a" \
    "mogrify -format jpg -quality 90 $WORK/b/*" 3
run "mixed folder to JPEG" mixed "$BUILD/bench/bench_app_image_convert $WORK/a" \
    "mogrify -format jpg -quality 90 $WORK/b/*" 3
run "mixed folder scaled to width 800" mixed "$BUILD/bench/bench_app_image_resize $WORK/a 800" \
    "mogrify -resize 800x $WORK/b/*" 3
run "PNG scaled to width 800, ${SIDE}x${SIDE}" big "$BUILD/bench/bench_app_image_resize $WORK/a 800" \
    "mogrify -resize 800x $WORK/b/*" 3
