#!/usr/bin/env bash
# Times the file tools against their peers, one process per file for each
# side, and compares their peak resident sizes:
#   linearize:  bench_direct_access linearize in out   vs  qpdf --linearize in out
#   transform1: bench_direct_access transform1 in out  vs  qpdf in out
#   transform2: bench_direct_access transform2 in out  vs  qpdf in out
#   merge:      bench_direct_access merge in out       vs  qpdf --empty --pages in in -- out
#   text:       bench_direct_access text in            vs  pdftotext -raw in out
#   render:     bench_direct_access render in out.png  vs  mutool draw -r 72 -o out.png in N
#   extract:    bench_direct_access extract in out     vs  qpdf --empty --pages in 1-z:odd -- out
#               (every other page, on a file of --extract-pages one-line
#               text pages made for the run, not on the corpus)
# (the merge takes two copies of the file; the renders are of the last
# page). Files are the corpus (../shared/corpus, or $CORPUS_DIR) unless
# given, and a large file of 2000 stored 64 KB image pages (128 MB) made for
# the run. For each set and operation it prints the total times, the largest
# peak resident size of each side, and the ratios ours / peer of the total
# times, of the largest peaks and of the sums of the files' peaks (below 1
# is faster or smaller). A file on which either side fails or runs out of
# time is left out of both totals and counted. Other work on the machine
# disturbs the figures: pin the run, e.g. `taskset -c 6,7 ...`.
#   bench/direct_tools.sh [--timeout S] [--pages N] [--extract-pages N] [--ops a,b] [file|folder ...]
#     --timeout S  seconds per file and program (default 60)
#     --pages N    pages of the large file (default 2000)
#     --extract-pages N  pages of the extraction file (default 16000)
#     --ops LIST   the operations to run (default all)
# Ours is bench_direct_access (bench/direct_access.cpp), built here in
# Release; $VPL_DIRECT_ACCESS_EXE runs another build.
set -euo pipefail
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
BUILD="$ROOT/build/bench"
TIMEOUT=60
PAGES=2000
EXTRACT_PAGES=16000
OPS="linearize,transform1,transform2,merge,text,render,extract"
INPUTS=()
while [ $# -gt 0 ]; do
    case "$1" in
        --timeout) TIMEOUT="$2"; shift 2 ;;
        --pages) PAGES="$2"; shift 2 ;;
        --extract-pages) EXTRACT_PAGES="$2"; shift 2 ;;
        --ops) OPS="$2"; shift 2 ;;
        -h|--help) sed -n '2,29p' "$0"; exit 0 ;;
        *) INPUTS+=("$1"); shift ;;
    esac
done
if [ ${#INPUTS[@]} -eq 0 ]; then
    INPUTS=("${CORPUS_DIR:-$ROOT/../shared/corpus}")
fi
for tool in qpdf pdftotext mutool; do
    command -v "$tool" >/dev/null || { echo "$tool is not installed (tools/deps)" >&2; exit 1; }
done

OURS="${VPL_DIRECT_ACCESS_EXE:-}"
. "$ROOT/bench/direct_measure.sh"
direct_measure_build

. "$ROOT/bench/pdf_inputs.sh"
pdf_inputs

PEER=peer
WANTED="$OPS"
OPS_TABLE=$(printf '%s\t%s\t%s\t%s\n' \
    linearize "{ours} linearize {f} {out}" "qpdf --linearize {f} {out}" "{out}" \
    transform1 "{ours} transform1 {f} {out}" "qpdf {f} {out}" "{out}" \
    transform2 "{ours} transform2 {f} {out}" "qpdf {f} {out}" "{out}" \
    merge "{ours} merge {f} {out}" "qpdf --empty --pages {f} {f} -- {out}" "{out}" \
    text "{ours} text {f}" "pdftotext -raw {f} {txt}" - \
    render "{ours} render {f} {png}" "mutool draw -q -r 72 -o {png} {f} N" "{png}")
direct_measure

# Extraction of every other page: the page look-up must stay linear in the
# pages of the file whatever the order of the list.
case ",$OPS," in *,extract,*) ;; *) exit 0 ;; esac
EXTRACT_WORK=$(mktemp -d)
trap 'rm -rf "$WORK" "$EXTRACT_WORK"' EXIT
python3 - "$OURS" "$EXTRACT_WORK" "$EXTRACT_PAGES" "$TIMEOUT" <<'PY'
import os, subprocess, sys, time

ours, work, pages, timeout = sys.argv[1], sys.argv[2], int(sys.argv[3]), float(sys.argv[4])
src = os.path.join(work, f"pages-{pages}.pdf")
# Catalog, page list, then a page and its one-line content per page.
objs = ["<< /Type /Catalog /Pages 2 0 R >>", None]
kids = []
for i in range(pages):
    n = 3 + 2 * i
    kids.append(f"{n} 0 R")
    data = f"BT /F1 12 Tf 72 700 Td (Page {i + 1}) Tj ET"
    objs.append(f"<< /Type /Page /Parent 2 0 R /Contents {n + 1} 0 R "
                "/Resources << /Font << /F1 << /Type /Font /Subtype /Type1 "
                "/BaseFont /Helvetica >> >> >> >>")
    objs.append(f"<< /Length {len(data)} >>\nstream\n{data}\nendstream")
objs[1] = f"<< /Type /Pages /Kids [{' '.join(kids)}] /Count {pages} /MediaBox [0 0 612 792] >>"
out = bytearray(b"%PDF-1.7\n")
offsets = []
for i, body in enumerate(objs, 1):
    offsets.append(len(out))
    out += f"{i} 0 obj\n{body}\nendobj\n".encode()
xref = len(out)
out += f"xref\n0 {len(objs) + 1}\n0000000000 65535 f \n".encode()
for o in offsets:
    out += f"{o:010d} 00000 n \n".encode()
out += f"trailer\n<< /Size {len(objs) + 1} /Root 1 0 R >>\nstartxref\n{xref}\n%%EOF\n".encode()
open(src, "wb").write(out)

def timed(argv):
    t0 = time.perf_counter()
    try:
        code = subprocess.run(argv, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                              timeout=timeout).returncode
    except subprocess.TimeoutExpired:
        code = None
    return time.perf_counter() - t0, code

dest = os.path.join(work, "out.pdf")
a = timed([ours, "extract", src, dest])
b = timed(["qpdf", "--empty", "--pages", src, "1-z:odd", "--", dest])
if a[1] != 0 or b[1] not in (0, 3):
    print(f"extract odd pages of {pages}: ours exit {a[1]}, qpdf exit {b[1]} "
          f"(ours {a[0]:.2f} s, qpdf {b[0]:.2f} s)")
else:
    print(f"extract odd pages of {pages}: ours {a[0]:.2f} s, qpdf {b[0]:.2f} s, "
          f"time ours / qpdf = {a[0] / max(b[0], 1e-9):.2f}")
PY
