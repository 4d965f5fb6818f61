#!/usr/bin/env bash
# What one page costs a whole process: ours (bench_render_pages, the engine
# linked as programs link it, built here in Release) against
# `mutool draw -r 72` and `pdftoppm -r 72`, each writing page 1 as PNG, on two
# files made here: a one-page file of text (Helvetica) and shapes, and a file
# whose one page is empty. The three run alternated, RUNS times each (30):
# median wall time (of the process started through /usr/bin/time), median
# peak resident memory (the maximum resident set, by /usr/bin/time) and the number of shared objects the dynamic
# loader loaded (LD_DEBUG=files; libraries opened later with dlopen count
# too). Prints a line per file and program and the ratios ours / peer.
# Other work on the machine disturbs the figures: pin the run, e.g.
# `taskset -c 6,7 bench/startup.sh`.
#   bench/startup.sh [--runs N]
set -euo pipefail
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
BUILD="$ROOT/build/bench"
RUNS=30
while [ $# -gt 0 ]; do
    case "$1" in
        --runs) RUNS="$2"; shift 2 ;;
        -h|--help) sed -n '2,13p' "$0"; exit 0 ;;
        *) echo "unknown argument $1" >&2; exit 2 ;;
    esac
done
for tool in mutool pdftoppm python3 /usr/bin/time; do
    command -v "$tool" >/dev/null || { echo "$tool is not installed (tools/deps)" >&2; exit 1; }
done
OURS="${VPL_RENDER_PAGES_EXE:-}"
if [ -z "$OURS" ]; then
    cmake -S "$ROOT" -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=Release -DVPL_BENCH=ON -DVPL_SANITIZE=OFF \
        -DVPL_TESTS=OFF -DCMAKE_CXX_COMPILER_LAUNCHER=ccache >/dev/null
    cmake --build "$BUILD" --target bench_render_pages >/dev/null
    OURS="$BUILD/bench/bench_render_pages"
fi
WORK="$(mktemp -d)"
trap 'rm -rf "$WORK"' EXIT

exec python3 - "$OURS" "$WORK" "$RUNS" <<'EOF'
import os, statistics, subprocess, sys, time

ours, work, runs = sys.argv[1], sys.argv[2], int(sys.argv[3])

def pdf(objs, path):
    out = b"%PDF-1.4\n"; offs = []
    for i, o in enumerate(objs, 1):
        offs.append(len(out)); out += b"%d 0 obj\n" % i + o + b"\nendobj\n"
    x = len(out)
    out += b"xref\n0 %d\n0000000000 65535 f \n" % (len(objs) + 1)
    for o in offs: out += b"%010d 00000 n \n" % o
    out += b"trailer\n<< /Size %d /Root 1 0 R >>\nstartxref\n%d\n%%%%EOF\n" % (len(objs) + 1, x)
    open(path, "wb").write(out)

content = (b"BT /F1 24 Tf 72 700 Td (One page of text and shapes.) Tj ET\n"
           b"BT /F1 12 Tf 72 670 Td (The quick brown fox jumps over the lazy dog.) Tj ET\n"
           b"0.2 0.4 0.8 rg 72 500 300 120 re f\n0 0 0 RG 2 w 72 400 m 400 300 l S\n")
files = {
    "one-page": os.path.join(work, "one.pdf"),
    "empty": os.path.join(work, "empty.pdf"),
}
pdf([b"<< /Type /Catalog /Pages 2 0 R >>", b"<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
     b"<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Resources << /Font << /F1 5 0 R >> >>"
     b" /Contents 4 0 R >>",
     b"<< /Length %d >>\nstream\n" % len(content) + content + b"endstream",
     b"<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>"], files["one-page"])
pdf([b"<< /Type /Catalog /Pages 2 0 R >>", b"<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
     b"<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] >>"], files["empty"])

def commands(f, out):
    return {
        "velmo": [ours, f, "1", "1", "72", out],
        "mutool": ["mutool", "draw", "-q", "-r", "72", "-o", os.path.join(out, "m%d.png"), f, "1"],
        "pdftoppm": ["pdftoppm", "-r", "72", "-png", "-f", "1", "-l", "1", f, os.path.join(out, "p")],
    }

# The peak memory comes from /usr/bin/time: a process keeps the peak of the
# process it was forked from, so it must be started by a small one.
rss_file = os.path.join(work, "rss.txt")

def run(argv):
    t = time.perf_counter()
    r = subprocess.run(["/usr/bin/time", "-f", "%M", "-o", rss_file] + argv,
                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    wall = time.perf_counter() - t
    if r.returncode != 0:
        sys.exit("failed: " + " ".join(argv))
    return wall, int(open(rss_file).read().split()[-1]) / 1024.0

def loaded(argv):
    env = dict(os.environ, LD_DEBUG="files")
    r = subprocess.run(argv, env=env, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, text=True)
    return len({l.split("file=")[1].split()[0] for l in r.stderr.splitlines()
                if "generating link map" in l and "file=" in l})

names = ["velmo", "mutool", "pdftoppm"]
print("%-9s %-9s %10s %10s %8s" % ("file", "program", "median ms", "peak MB", "objects"))
for label, f in files.items():
    out = os.path.join(work, label)
    os.makedirs(out, exist_ok=True)
    cmds = commands(f, out)
    for n in names:  # warm the page cache
        run(cmds[n])
    wall = {n: [] for n in names}; rss = {n: [] for n in names}
    for _ in range(runs):
        for n in names:
            w, m = run(cmds[n]); wall[n].append(w); rss[n].append(m)
    med = {n: (statistics.median(wall[n]) * 1000, statistics.median(rss[n]), loaded(cmds[n]))
           for n in names}
    for n in names:
        print("%-9s %-9s %10.1f %10.1f %8d" % (label, n, *med[n]))
    for peer in names[1:]:
        print("%-9s velmo/%-9s time %.2f  memory %.2f  objects %.2f" % (
            label, peer, med["velmo"][0] / med[peer][0], med["velmo"][1] / med[peer][1],
            med["velmo"][2] / max(1, med[peer][2])))
EOF
