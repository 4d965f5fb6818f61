#!/usr/bin/env bash
# Times one PDF per image file through the library against img2pdf (every
# file) and tiff2pdf (the TIFF files), in one hyperfine run: TIFF fixtures
# (G4 scans, LZW, JPEG, tiled), BMP and GIF fixtures, and TIFFs taken from the
# corpus (the largest image of every tenth file, when CORPUS_DIR is set).
# Prints the ratio of the mean times against each tool.
#   bench/image_files_to_pdf.sh [width]x[height]
set -euo pipefail
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
SIZE="${1:-2480x3508}"
BUILD="$ROOT/build/bench"
CONVERT=/usr/local/bin/convert
[ -x "$CONVERT" ] || CONVERT=/usr/bin/convert

cmake -S "$ROOT" -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=Release -DVPL_BENCH=ON -DVPL_TESTS=OFF \
    -DCMAKE_CXX_COMPILER_LAUNCHER=ccache >/dev/null
cmake --build "$BUILD" --target bench_image_files_to_pdf >/dev/null

WORK="$(mktemp -d)"
trap 'rm -rf "$WORK"' EXIT
mkdir -p "$WORK/tif" "$WORK/other" "$WORK/out-velmo" "$WORK/out-img2pdf" "$WORK/out-tiff2pdf"
"$CONVERT" -seed 1 -size "$SIZE" plasma:fractal -depth 8 "$WORK/base.png"
"$CONVERT" "$WORK/base.png" -compress None "$WORK/plain.tif"
"$CONVERT" "$WORK/base.png" -monochrome -depth 1 -compress None "$WORK/mono.tif"
for i in 1 2 3 4; do tiffcp -c g4 "$WORK/mono.tif" "$WORK/tif/scan$i.tif"; done
tiffcp -c lzw:2 "$WORK/plain.tif" "$WORK/tif/lzw.tif"
tiffcp -c jpeg "$WORK/plain.tif" "$WORK/tif/jpeg.tif"
tiffcp -c zip -t -w 256 -l 256 "$WORK/plain.tif" "$WORK/tif/tiled.tif"
"$CONVERT" "$WORK/base.png" -type TrueColor BMP3:"$WORK/other/photo.bmp"
"$CONVERT" "$WORK/base.png" -colors 64 "$WORK/other/photo.gif"
if [ -n "${CORPUS_DIR:-}" ] && [ -d "$CORPUS_DIR" ]; then
    n=0
    find "$CORPUS_DIR" -name '*.pdf' | sort | awk 'NR % 10 == 1' | while read -r pdf; do
        n=$((n + 1))
        mkdir -p "$WORK/x$n"
        timeout 30 pdfimages -tiff -l 3 "$pdf" "$WORK/x$n/i" 2>/dev/null || true
        big="$(ls -S "$WORK/x$n"/*.tif 2>/dev/null | head -1 || true)"
        [ -n "$big" ] && tiffcp -c lzw "$big" "$WORK/tif/corpus$n.tif" 2>/dev/null || true
        rm -rf "$WORK/x$n"
    done
fi
echo "$(ls "$WORK/tif" | wc -l) TIFF files, $(ls "$WORK/other" | wc -l) others," \
    "$(du -sh "$WORK/tif" "$WORK/other" | cut -f1 | tr '\n' ' ')"

BENCH="$BUILD/bench/bench_image_files_to_pdf"
hyperfine --warmup 1 --runs 5 --export-json "$WORK/times.json" \
    -n velmo-all "$BENCH $WORK/out-velmo $WORK/tif/*.tif $WORK/other/*" \
    -n img2pdf-all "for f in $WORK/tif/*.tif $WORK/other/*; do img2pdf \"\$f\" -o $WORK/out-img2pdf/\$(basename \"\$f\").pdf; done" \
    -n velmo-tiff "$BENCH $WORK/out-velmo $WORK/tif/*.tif" \
    -n tiff2pdf-tiff "for f in $WORK/tif/*.tif; do tiff2pdf -o $WORK/out-tiff2pdf/\$(basename \"\$f\").pdf \"\$f\"; done"

python3 - "$WORK/times.json" <<'PY'
import json, sys
r = {x["command"]: x["mean"] for x in json.load(open(sys.argv[1]))["results"]}
print(f"all files: velmo {r['velmo-all']*1000:.1f} ms, img2pdf {r['img2pdf-all']*1000:.1f} ms, "
      f"ratio velmo/img2pdf {r['velmo-all']/r['img2pdf-all']:.3f}")
print(f"TIFF files: velmo {r['velmo-tiff']*1000:.1f} ms, tiff2pdf {r['tiff2pdf-tiff']*1000:.1f} ms, "
      f"ratio velmo/tiff2pdf {r['velmo-tiff']/r['tiff2pdf-tiff']:.3f}")
PY
du -sh "$WORK/out-velmo" "$WORK/out-img2pdf" "$WORK/out-tiff2pdf"
