#!/usr/bin/env bash
# Times our subsetted TrueType font (NewSubsettedTrueTypeFont, Options 0: the
# composite font's objects, the HarfBuzz subset with glyph ids kept, deflated)
# against `hb-subset` and fontTools' subsetter on the same font and the same
# characters, one process per run for each, runs of the three interleaved,
# and prints the ratios of the medians. Two sets: the distinct characters of
# a Latin paragraph of Liberation Sans ("Arial"), and COUNT CJK ideographs of
# WenQuanYi Zen Hei (face 0 of its .ttc) spread evenly over those it has. The
# peers make the subset our font package makes: glyph ids retained, .notdef
# outline kept, layout tables dropped. Then the in-process benchmark: one
# Options 0 font per iteration for both sets (beside hb-subset's own repeat
# count, which times the subset call alone), and an Options 4 font grown one
# AddToSubset(new character, true) at a time (no peer).
#   bench/truetype_subset.sh [--runs N] [--cjk-runs N] [--count COUNT] [--grow-cjk N]
#     --runs N      runs per tool of the Latin set (default 20)
#     --cjk-runs N  runs per tool of the CJK set (default 5)
#     --count N     CJK ideographs in the set (default 3000)
#     --grow-cjk N  CJK characters of the grown Options 4 font (default 300)
set -euo pipefail
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
BUILD="$ROOT/build/bench"
RUNS=20
CJK_RUNS=5
COUNT=3000
GROW_CJK=300
while [ $# -gt 0 ]; do
    case "$1" in
        --runs) RUNS="$2"; shift 2 ;;
        --cjk-runs) CJK_RUNS="$2"; shift 2 ;;
        --count) COUNT="$2"; shift 2 ;;
        --grow-cjk) GROW_CJK="$2"; shift 2 ;;
        -h|--help) sed -n '2,18p' "$0"; exit 0 ;;
        *) echo "unknown argument $1" >&2; exit 2 ;;
    esac
done
PY=/usr/bin/python3
command -v hb-subset >/dev/null || { echo "hb-subset missing (tools/deps: libharfbuzz-bin)" >&2; exit 2; }
$PY -c 'import fontTools.subset' 2>/dev/null ||
    { echo "fontTools missing (tools/deps: python3-fonttools)" >&2; exit 2; }

export CCACHE_BASEDIR="$ROOT" CCACHE_NOHASHDIR=1
cmake -S "$ROOT" -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=Release -DVPL_SANITIZE=OFF \
    -DVPL_TESTS=OFF -DVPL_BENCH=ON -DCMAKE_C_COMPILER_LAUNCHER=ccache \
    -DCMAKE_CXX_COMPILER_LAUNCHER=ccache >/dev/null
cmake --build "$BUILD" --target bench_truetype_subset -- -j3 >/dev/null
OURS="$BUILD/bench/bench_truetype_subset"

LATIN_FACE="Arial"
CJK_FACE="WenQuanYi Zen Hei"
LATIN_FILE="$(fc-match -f '%{file}' "$LATIN_FACE")"
CJK_FILE="$(fc-match -f '%{file}' "$CJK_FACE")"
CJK_INDEX="$(fc-match -f '%{index}' "$CJK_FACE")"
case "$(fc-match -f '%{family}' "$CJK_FACE")" in
    *WenQuanYi*) ;;
    *) echo "$CJK_FACE is not installed (tools/deps: fonts-wqy-zenhei)" >&2; exit 2 ;;
esac

WORK="$(mktemp -d)"
trap 'rm -rf "$WORK"' EXIT
"$OURS" --print-latin > "$WORK/latin.txt"
$PY - "$CJK_FILE" "$CJK_INDEX" "$COUNT" "$WORK/cjk.txt" <<'PY'
import sys
from fontTools.ttLib import TTFont
path, index, count, out = sys.argv[1], int(sys.argv[2]), int(sys.argv[3]), sys.argv[4]
cmap = TTFont(path, fontNumber=index, lazy=True).getBestCmap()
ideographs = sorted(u for u in cmap if 0x4E00 <= u <= 0x9FFF)
count = min(count, len(ideographs))
picked = [ideographs[i * len(ideographs) // count] for i in range(count)]
open(out, "w", encoding="utf-8").write("".join(map(chr, picked)) + "\n")
PY

$PY - "$WORK" "$OURS" "$RUNS" "$CJK_RUNS" "$LATIN_FACE" "$LATIN_FILE" "$CJK_FACE" "$CJK_FILE" \
    "$CJK_INDEX" <<'PY'
import statistics, subprocess, sys, time
work, ours, runs, cjk_runs = sys.argv[1], sys.argv[2], int(sys.argv[3]), int(sys.argv[4])
latin_face, latin_file, cjk_face, cjk_file, cjk_index = sys.argv[5:10]
drop = "GSUB,GPOS,GDEF,morx,mort,kerx,JSTF,BASE,MATH"

def tools(face, font, index, chars, tag):
    return [
        ("velmo", [ours, "--make", face, chars, "0"]),
        ("hb-subset", ["hb-subset", f"--font-file={font}", f"--face-index={index}",
                       f"--text-file={chars}", "--retain-gids", "--notdef-outline",
                       f"--drop-tables+={drop}", "-o", f"{work}/hb-{tag}.ttf"]),
        ("fontTools", ["/usr/bin/python3", "-m", "fontTools.subset", font,
                       f"--font-number={index}", f"--text-file={chars}", "--retain-gids",
                       "--notdef-outline", f"--drop-tables+={drop}",
                       f"--output-file={work}/ft-{tag}.ttf"]),
    ]

def run(cmd):
    start = time.monotonic()
    try:
        r = subprocess.run(cmd, stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True,
                           timeout=300)
    except subprocess.TimeoutExpired:
        r = subprocess.CompletedProcess(cmd, -1, "", "no result after 300 s")
    return r, time.monotonic() - start

def bench_set(name, face, font, index, chars, n):
    count = len(set(open(chars, encoding="utf-8").read()) - {"\n"})
    cmds = tools(face, font, index, chars, name)
    # One checked run each, which also gives the sizes of the font files.
    sizes, usable = {}, []
    r, _ = run(cmds[0][1] + [f"{work}/velmo-{name}.ttf"])
    if r.returncode == 0:
        sizes["velmo"] = f"{len(open(f'{work}/velmo-{name}.ttf', 'rb').read())} bytes " \
                         f"({r.stdout.strip()} deflated)"
        usable.append(cmds[0])
    else:
        print(f"{name}: velmo failed (exit {r.returncode}): {r.stderr.strip()}")
    for label, cmd in cmds[1:]:
        r, _ = run(cmd)
        if r.returncode == 0:
            out = cmd[-1].split("=", 1)[-1]
            sizes[label] = f"{len(open(out, 'rb').read())} bytes"
            usable.append((label, cmd))
        else:
            print(f"{name}: {label} failed (exit {r.returncode}): {r.stderr.strip()[-300:]}")
    times = {label: [] for label, _ in usable}
    for _ in range(n):
        for label, cmd in usable:
            times[label].append(run(cmd)[1])
    med = {label: statistics.median(t) for label, t in times.items()}
    print(f"{name}: {count} characters of {font}, median of {n} runs, one process per run")
    for label in med:
        print(f"  {label:9s} {med[label] * 1000:8.1f} ms   font file {sizes[label]}")
    if "velmo" in med:
        for peer in ("hb-subset", "fontTools"):
            if peer in med:
                print(f"  ratio velmo/{peer} {med['velmo'] / med[peer]:.3f}")
    else:
        print("  no ratio: our constructor gave no font")

bench_set("latin", latin_face, latin_file, 0, f"{work}/latin.txt", runs)
bench_set("cjk", cjk_face, cjk_file, cjk_index, f"{work}/cjk.txt", cjk_runs)
PY

echo
echo "In process (Google Benchmark; Grow4 counters: construct_ms = the one-character"
echo "font, step_us = mean AddToSubset step, last_q_step_us = mean of the last quarter,"
echo "max_step_us = slowest step, update_ms = one UpdateSubsettedFont(true) at the end):"
"$OURS" --latin "$WORK/latin.txt" --cjk "$WORK/cjk.txt" --grow-cjk "$GROW_CJK" \
    --latin-face "$LATIN_FACE" --cjk-face "$CJK_FACE" \
    --benchmark_out="$WORK/inproc.json" --benchmark_out_format=json 2>&1 |
    grep -v '^\*\*\*WARNING\*\*\* Library was built as DEBUG'

# hb-subset's own repeat count times the subset call alone, the font loaded
# once: (time of 1 + K repeats − time of 1 repeat) / K, best of three.
$PY - "$WORK" "$LATIN_FILE" "$CJK_FILE" "$CJK_INDEX" <<'PY'
import json, subprocess, sys, time
work, latin_file, cjk_file, cjk_index = sys.argv[1:5]
drop = "GSUB,GPOS,GDEF,morx,mort,kerx,JSTF,BASE,MATH"
ours = {b["name"]: b for b in json.load(open(f"{work}/inproc.json"))["benchmarks"]}

def hb_per_subset(font, index, chars, k):
    def t(n):
        best = 1e30
        for _ in range(3):
            s = time.monotonic()
            subprocess.run(["hb-subset", f"--num-iterations={n}", f"--font-file={font}", f"--face-index={index}",
                            f"--text-file={chars}", "--retain-gids", "--notdef-outline",
                            f"--drop-tables+={drop}", "-o", f"{work}/hb-n.ttf"],
                           stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, check=True)
            best = min(best, time.monotonic() - s)
        return best
    return (t(1 + k) - t(1)) / k

print("In process, one subset each:")
for prefix, font, index, chars, k in (("Subset0/Latin", latin_file, 0, f"{work}/latin.txt", 200),
                                      ("Subset0/CJK", cjk_file, cjk_index, f"{work}/cjk.txt", 20)):
    name = next((n for n in ours if n.startswith(prefix)), None)
    hb = hb_per_subset(font, index, chars, k)
    b = ours.get(name) if name else None
    if not b or b.get("error_occurred"):
        print(f"  {prefix}: velmo gave no font; hb-subset {hb * 1000:.3f} ms per subset")
        continue
    v = b["real_time"] / 1000.0 if b["time_unit"] == "ms" else b["real_time"] / 1e9
    print(f"  {name}: velmo {v * 1000:.3f} ms (whole constructor), hb-subset {hb * 1000:.3f} ms "
          f"(subset call), ratio velmo/hb-subset {v / hb:.2f}")
PY
