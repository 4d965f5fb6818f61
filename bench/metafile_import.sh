#!/usr/bin/env bash
# Times metafile import: page 1 of every tenth corpus file (by sorted name)
# is written as EMF at 150 DPI by our page writers (the round-trip EMFs of
# the metafile corpus test), then the same EMFs become PDFs through the
# library (one PDF each, the picture over a page of its size) and through
# one `soffice --headless --convert-to pdf` call over all of them, in one
# hyperfine run. Prints the ratio of the mean times.
#   CORPUS_DIR=... bench/metafile_import.sh
set -euo pipefail
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
BUILD="$ROOT/build/bench"
CORPUS="${CORPUS_DIR:-$ROOT/../shared/corpus}"
[ -d "$CORPUS" ] || CORPUS=/work/shared/corpus
[ -d "$CORPUS" ] || { echo "no corpus (set CORPUS_DIR)"; exit 1; }

cmake -S "$ROOT" -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=Release -DVPL_BENCH=ON -DVPL_TESTS=OFF \
    -DCMAKE_CXX_COMPILER_LAUNCHER=ccache >/dev/null
cmake --build "$BUILD" --target bench_metafile_import >/dev/null
BENCH="$BUILD/bench/bench_metafile_import"

WORK="$(mktemp -d)"
trap 'rm -rf "$WORK"' EXIT
mkdir -p "$WORK/emf" "$WORK/out-velmo" "$WORK/out-soffice" "$WORK/profile"
n=0
find "$CORPUS" -name '*.pdf' | LC_ALL=C sort | awk 'NR % 10 == 1' | while read -r pdf; do
    n=$((n + 1))
    cp "$pdf" "$WORK/p$n.pdf"
    timeout 60 "$BENCH" write "$WORK/emf" "$WORK/p$n.pdf" 2>/dev/null || true
    rm -f "$WORK/p$n.pdf"
done
echo "$(ls "$WORK/emf" | wc -l) EMFs, $(du -sh "$WORK/emf" | cut -f1)"

SOFFICE="soffice -env:UserInstallation=file://$WORK/profile --headless --convert-to pdf --outdir $WORK/out-soffice"
# LibreOffice sets up its profile on the first run: the warm-up does that.
hyperfine -i --warmup 1 --runs 3 --export-json "$WORK/times.json" \
    -n velmo "$BENCH convert $WORK/out-velmo $WORK/emf/*.emf" \
    -n soffice "$SOFFICE $WORK/emf/*.emf"

python3 - "$WORK/times.json" <<'PY'
import json, sys
r = {x["command"]: x["mean"] for x in json.load(open(sys.argv[1]))["results"]}
print(f"EMF to PDF: velmo {r['velmo']*1000:.1f} ms, soffice {r['soffice']*1000:.1f} ms, "
      f"ratio velmo/soffice {r['velmo']/r['soffice']:.3f}")
PY
echo "$(ls "$WORK/out-velmo" | wc -l) PDFs from velmo, $(ls "$WORK/out-soffice" | wc -l) from soffice"
