#!/usr/bin/env bash
# What finding a font that a page does not embed costs a whole process: ours
# (bench_render_pages, built here in Release) against `mutool draw -r 72`,
# each writing page 1 as PNG, on three one-page files made here: one word in
# Helvetica (a standard font: its face is built in, fontconfig is not
# loaded), one word in Verdana, which no file embeds (a font fontconfig
# must find), and an empty page (the process alone). The two run
# alternated, RUNS times each (30): median wall time (of the process started
# through /usr/bin/time), median peak resident memory, and, when strace is
# installed, the files the process opens (openat calls that succeed, all of
# its threads) and of them those of fontconfig (its configuration under
# /etc/fonts and /usr/share/fontconfig, and its caches). Prints a line per
# file and program and the ratios ours / mutool.
# Other work on the machine disturbs the figures: pin the run, e.g.
# `taskset -c 6,7 bench/font_lookup.sh`.
#   bench/font_lookup.sh [--runs N]
set -euo pipefail
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
BUILD="$ROOT/build/bench"
RUNS=30
while [ $# -gt 0 ]; do
    case "$1" in
        --runs) RUNS="$2"; shift 2 ;;
        -h|--help) sed -n '2,16p' "$0"; exit 0 ;;
        *) echo "unknown argument $1" >&2; exit 2 ;;
    esac
done
for tool in mutool python3 /usr/bin/time; do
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
import os, shutil, statistics, subprocess, sys, time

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

def word_page(font, path):
    content = b"BT /F1 24 Tf 72 700 Td (Hello) Tj ET\n"
    pdf([b"<< /Type /Catalog /Pages 2 0 R >>", b"<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
         b"<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Resources << /Font << /F1 5 0 R >> >>"
         b" /Contents 4 0 R >>",
         b"<< /Length %d >>\nstream\n" % len(content) + content + b"endstream", font], path)

files = {
    "helvetica": os.path.join(work, "helvetica.pdf"),
    "verdana": os.path.join(work, "verdana.pdf"),
    "empty": os.path.join(work, "empty.pdf"),
}
word_page(b"<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>", files["helvetica"])
word_page(b"<< /Type /Font /Subtype /TrueType /BaseFont /Verdana /FirstChar 32 /LastChar 126"
          b" /Widths [" + b" ".join([b"600"] * 95) + b"] /Encoding /WinAnsiEncoding >>",
          files["verdana"])
pdf([b"<< /Type /Catalog /Pages 2 0 R >>", b"<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
     b"<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] >>"], files["empty"])

def commands(f, out):
    return {
        "velmo": [ours, f, "1", "1", "72", out],
        "mutool": ["mutool", "draw", "-q", "-r", "72", "-o", os.path.join(out, "m%d.png"), f, "1"],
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

FONTCONFIG = ("/etc/fonts/", "/usr/share/fontconfig/", "/var/cache/fontconfig/", "fontconfig/")

def opened(argv):
    # Files opened (successful openat calls of every thread), and of them
    # fontconfig's; None without strace.
    if not shutil.which("strace"):
        return None
    log = os.path.join(work, "strace.txt")
    subprocess.run(["strace", "-f", "-qq", "-e", "trace=openat", "-e", "status=successful",
                    "-o", log] + argv, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    paths = [l.split('"')[1] for l in open(log) if "openat(" in l and '"' in l]
    return len(paths), sum(1 for p in paths if any(k in p for k in FONTCONFIG))

names = ["velmo", "mutool"]
print("%-10s %-7s %10s %9s %7s %11s" % ("file", "program", "median ms", "peak MB", "opened",
                                       "fontconfig"))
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
    med = {n: (statistics.median(wall[n]) * 1000, statistics.median(rss[n]), opened(cmds[n]))
           for n in names}
    for n in names:
        o = med[n][2]
        print("%-10s %-7s %10.1f %9.1f %7s %11s" % (label, n, med[n][0], med[n][1],
                                                  "-" if o is None else o[0],
                                                  "-" if o is None else o[1]))
    o = (med["velmo"][2], med["mutool"][2])
    print("%-10s velmo/mutool time %.2f  memory %.2f  opened %s" % (
        label, med["velmo"][0] / med["mutool"][0], med["velmo"][1] / med["mutool"][1],
        "-" if None in o else "%.2f" % (o[0][0] / max(1, o[1][0]))))
EOF
