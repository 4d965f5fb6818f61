#!/usr/bin/env bash
# Times reading and rebuilding forms against qpdf, one process per file for
# both sides:
#   listing:     bench_forms list in.pdf          vs  qpdf --json --json-key=acroform in.pdf
#   appearances: bench_forms appear in.pdf out    vs  qpdf --generate-appearances in.pdf out
# on every corpus file in which qpdf finds form fields (appearances: those
# whose form has /NeedAppearances true) and on a generated form of 2,000
# text fields on 50 pages that asks for appearances. Each command runs
# [runs] times per file (the fastest run counts); the sums over each set of
# files and the ratios are printed (ours / qpdf; below 1 is faster).
#   bench/forms.sh [runs]
set -euo pipefail
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
RUNS="${1:-3}"
BUILD="$ROOT/build/bench"
CORPUS="${CORPUS_DIR:-$ROOT/../shared/corpus}"
[ -d "$CORPUS" ] || CORPUS=/work/shared/corpus
command -v qpdf >/dev/null || { echo "qpdf is not installed (tools/deps)" >&2; exit 1; }

export CCACHE_BASEDIR="$ROOT" CCACHE_NOHASHDIR=1
cmake -S "$ROOT" -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=Release -DVPL_BENCH=ON -DVPL_TESTS=OFF \
    -DVPL_SANITIZE=OFF -DCMAKE_C_COMPILER_LAUNCHER=ccache -DCMAKE_CXX_COMPILER_LAUNCHER=ccache \
    >/dev/null
cmake --build "$BUILD" --target bench_forms -- -j4 >/dev/null

WORK="$(mktemp -d)"
trap 'rm -rf "$WORK"' EXIT
python3 "$ROOT/tests/fuzz/make_form_load_seeds.py" "$WORK" 2000 >/dev/null

python3 - "$BUILD/bench/bench_forms" "$CORPUS" "$WORK" "$RUNS" <<'PY'
import glob, json, os, subprocess, sys, time

bench, corpus, work, runs = sys.argv[1], sys.argv[2], sys.argv[3], int(sys.argv[4])
generated = os.path.join(work, "fields-2000.pdf")

def qpdf_form(path):
    r = subprocess.run(["qpdf", "--json=2", "--json-key=acroform", path],
                       capture_output=True, timeout=120)
    if r.returncode not in (0, 3):
        return None
    try:
        return json.loads(r.stdout)["acroform"]
    except (ValueError, KeyError):
        return None

files = sorted(glob.glob(os.path.join(corpus, "**", "*.pdf"), recursive=True))
listing, appearing = [], []
for f in files:
    form = qpdf_form(f)
    if not form or not form.get("fields"):
        continue
    listing.append(f)
    if form.get("needappearances"):
        appearing.append(f)

def best(argv):
    """The fastest of the runs, in seconds; None when the command fails."""
    times = []
    for _ in range(runs):
        t = time.perf_counter()
        r = subprocess.run(argv, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        times.append(time.perf_counter() - t)
        if r.returncode not in (0, 3):
            return None
    return min(times)

def compare(title, paths, ours, peer):
    ours_t = peer_t = 0.0
    used = failed = 0
    for p in paths:
        out = os.path.join(work, "out.pdf")
        a = best(ours(p, out))
        b = best(peer(p, out))
        if a is None or b is None:
            failed += 1
            continue
        ours_t += a
        peer_t += b
        used += 1
    ratio = ours_t / peer_t if peer_t else float("nan")
    print(f"{title[:52]:<53}{used:>6}{failed:>7}{ours_t*1000:>11.1f}{peer_t*1000:>10.1f}{ratio:>9.2f}")

print(f"{'operation':<53}{'files':>6}{'failed':>7}{'velmo ms':>11}{'qpdf ms':>10}{'ratio':>9}")
lst = lambda p, o: [bench, "list", p]
qlst = lambda p, o: ["qpdf", "--json", "--json-key=acroform", p]
app = lambda p, o: [bench, "appear", p, o]
qapp = lambda p, o: ["qpdf", "--generate-appearances", p, o]
compare("list fields: corpus form files", listing, lst, qlst)
compare("list fields: 2,000 generated fields", [generated], lst, qlst)
compare("appearances + save: corpus, /NeedAppearances true", appearing, app, qapp)
compare("appearances + save: 2,000 generated fields", [generated], app, qapp)
PY
