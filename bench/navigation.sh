#!/usr/bin/env bash
# Times reading outlines, page labels and named destinations through the
# library (bench_navigation read: every outline item with its page, every
# page's label, every name pdfinfo -dests lists) against
# `qpdf --json --json-key=outlines --json-key=pagelabels`, one process per
# file each, on the corpus files that have any of them and on a generated
# file with 50,000 outline items and 20,000 labelled pages, and prints the
# ratios. Then deletes a quarter and a half of the generated file's pages
# (bench_navigation delete) to show that DeletePages stays linear.
#   bench/navigation.sh [runs]
set -euo pipefail
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
RUNS="${1:-3}"
BUILD="$ROOT/build/bench"
CORPUS="${CORPUS_DIR:-$ROOT/../shared/corpus}"

export CCACHE_BASEDIR="$ROOT" CCACHE_NOHASHDIR=1
cmake -S "$ROOT" -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=Release -DVPL_BENCH=ON -DVPL_TESTS=OFF \
    -DVPL_SANITIZE=OFF -DCMAKE_C_COMPILER_LAUNCHER=ccache -DCMAKE_CXX_COMPILER_LAUNCHER=ccache \
    >/dev/null
cmake --build "$BUILD" --target bench_navigation -- -j3 >/dev/null
BENCH="$BUILD/bench/bench_navigation"

WORK="$(mktemp -d)"
trap 'rm -rf "$WORK"' EXIT

START=$(date +%s%N)
"$BENCH" make "$WORK/generated.pdf"
echo "generated file: made in $(( ($(date +%s%N) - START) / 1000000 )) ms," \
    "$(qpdf --show-npages "$WORK/generated.pdf") pages, $(stat -c %s "$WORK/generated.pdf") bytes"

# The files to time: the generated one and every corpus file qpdf reads
# that has an outline, labels or named destinations and that loads here,
# each with the names pdfinfo lists in a file of its own.
python3 - "$BENCH" "$WORK" "$CORPUS" <<'PY'
import json, os, subprocess, sys
bench, work, corpus = sys.argv[1:4]

def names(f):
    try:
        out = subprocess.run(["pdfinfo", "-dests", f], capture_output=True, timeout=30).stdout
    except subprocess.TimeoutExpired:
        return []
    return [l[l.index(b'] "') + 3:-1] for l in out.splitlines()[1:] if b'] "' in l and l.endswith(b'"')]

def has_navigation(f):
    try:
        r = subprocess.run(["qpdf", "--json", "--json-key=outlines", "--json-key=pagelabels", f],
                           capture_output=True, timeout=30)
    except subprocess.TimeoutExpired:
        return None
    if r.returncode not in (0, 3):
        return None
    d = json.loads(r.stdout)
    return bool(d.get("outlines") or d.get("pagelabels"))

files = [os.path.join(work, "generated.pdf")]
if os.path.isdir(corpus):
    for dirpath, _, fs in sorted(os.walk(corpus)):
        files += [os.path.join(dirpath, x) for x in sorted(fs) if x.endswith(".pdf")]
with open(os.path.join(work, "files.txt"), "w") as out:
    for i, f in enumerate(files):
        nav = has_navigation(f)
        n = names(f)
        if nav is None or (not nav and not n):
            continue
        nf = os.path.join(work, f"names-{i}.txt")
        with open(nf, "wb") as w:
            w.write(b"".join(x + b"\n" for x in n))
        try:
            # The generated file is timed whatever it takes.
            limit = None if i == 0 else 30
            if subprocess.run([bench, "read", f, nf], capture_output=True, timeout=limit).returncode:
                continue
        except subprocess.TimeoutExpired:
            continue
        out.write(f"{f}\t{nf}\n")
PY

ARGS=()
while IFS=$'\t' read -r f names; do
    ARGS+=(-n "velmo $f" "$BENCH read '$f' '$names'")
    ARGS+=(-n "qpdf $f" "qpdf --json --json-key=outlines --json-key=pagelabels '$f'")
done <"$WORK/files.txt"
hyperfine -N --warmup 1 --runs "$RUNS" -i --export-json "$WORK/times.json" "${ARGS[@]}" >/dev/null 2>&1

python3 - "$WORK/times.json" "$WORK" "$CORPUS" <<'PY'
import json, os, sys
r = {x["command"]: x["mean"] for x in json.load(open(sys.argv[1]))["results"]}
work, corpus = sys.argv[2], sys.argv[3]
files = [k[6:] for k in r if k.startswith("velmo ")]
print(f"{'file':<52}{'velmo ms':>10}{'qpdf ms':>10}{'velmo/qpdf':>12}")
tv = tq = 0.0
for f in files:
    v, q = r["velmo " + f], r["qpdf " + f]
    name = os.path.relpath(f, work if f.startswith(work) else corpus)
    if not f.startswith(work):
        tv += v
        tq += q
    print(f"{name[-51:]:<52}{v*1000:>10.1f}{q*1000:>10.1f}{v/q:>12.3f}")
if tq:
    print(f"{'corpus files together (' + str(len(files) - 1) + ')':<52}{tv*1000:>10.1f}{tq*1000:>10.1f}{tv/tq:>12.3f}")
PY

# Each twice: the first run of a process also pays for its first touch of
# the memory.
for d in 4 4 2 2; do
    "$BENCH" delete "$WORK/generated.pdf" "$d"
done
