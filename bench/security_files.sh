#!/usr/bin/env bash
# Times the file security operations against their peers, one process per
# file for each side:
#   encrypt: bench_direct_access encrypt in out   vs  qpdf --encrypt "" owner 256 -- in out
#   decrypt: bench_direct_access decrypt enc out  vs  qpdf --decrypt enc out
#   sign:    bench_direct_access sign in out key  vs  openssl dgst -sha1 in
# Both sides encrypt with 256-bit AES, the owner password "owner" and no
# user password; qpdf keeps stream data as it is (--stream-data=preserve),
# the work ours does (its default would also decompress and recompress
# every stream). The decryption's input is the file encrypted so by qpdf
# before the timing. The signing's peer is one pass of SHA-1 over the
# file's bytes, the floor of what signing costs; ours signs with a 2048-bit
# RSA key from a PFX file made by openssl for the run. Ours reads back the
# page count of what it wrote. Files are the corpus (../shared/corpus, or
# $CORPUS_DIR) unless given, and the direct-access benchmark's large file
# of 2000 stored 64 KB image pages (128 MB) made for the run. For each set
# and operation it prints the total times of both sides and their ratio
# ours / peer (below 1 is faster). A file on which either side fails or runs
# out of time is left out of both totals and counted. Other work on the
# machine disturbs the figures: pin the run, e.g. `taskset -c 6,7 ...`.
#   bench/security_files.sh [--timeout S] [--pages N] [--ops a,b] [file|folder ...]
#     --timeout S  seconds per file and program (default 60)
#     --pages N    pages of the large file (default 2000)
#     --ops LIST   the operations to run (default encrypt,decrypt,sign)
# Ours is bench_direct_access (bench/direct_access.cpp), built here in
# Release; $VPL_DIRECT_ACCESS_EXE runs another build.
set -euo pipefail
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
BUILD="$ROOT/build/bench"
TIMEOUT=60
PAGES=2000
OPS="encrypt,decrypt,sign"
INPUTS=()
while [ $# -gt 0 ]; do
    case "$1" in
        --timeout) TIMEOUT="$2"; shift 2 ;;
        --pages) PAGES="$2"; shift 2 ;;
        --ops) OPS="$2"; shift 2 ;;
        -h|--help) sed -n '2,26p' "$0"; exit 0 ;;
        *) INPUTS+=("$1"); shift ;;
    esac
done
if [ ${#INPUTS[@]} -eq 0 ]; then
    INPUTS=("${CORPUS_DIR:-$ROOT/../shared/corpus}")
fi
for tool in qpdf openssl; do
    command -v "$tool" >/dev/null || { echo "$tool is not installed (tools/deps)" >&2; exit 1; }
done

# The build of the other direct-access scripts; the measuring loop is this
# script's own, as decryption times a file qpdf encrypted first.
OURS="${VPL_DIRECT_ACCESS_EXE:-}"
. "$ROOT/bench/direct_measure.sh"
direct_measure_build

. "$ROOT/bench/pdf_inputs.sh"
pdf_inputs

WORK=$(mktemp -d)
trap 'rm -rf "$WORK"' EXIT
LARGE="$WORK/large-$PAGES.pdf"
"$OURS" make "$LARGE" "$PAGES"
echo "corpus: ${#FILES[@]} files; large file: $PAGES pages, $(stat -c %s "$LARGE") bytes"

PFX="$WORK/key.pfx"
openssl req -x509 -newkey rsa:2048 -nodes -keyout "$WORK/key.pem" -out "$WORK/cert.pem" \
    -subj "/CN=Bench" -days 2 2>/dev/null
openssl pkcs12 -export -inkey "$WORK/key.pem" -in "$WORK/cert.pem" -out "$PFX" \
    -passout pass:secret

{
    [ ${#FILES[@]} -eq 0 ] || printf 'corpus\t%s\n' "${FILES[@]}"
    printf 'large\t%s\n' "$LARGE"
} >"$WORK/files.txt"
python3 - "$OURS" "$WORK" "$TIMEOUT" "$WORK/files.txt" "$OPS" "$PFX" <<'PY'
import os, subprocess, sys, time

ours, work, timeout, listing, wanted, pfx = sys.argv[1:7]
timeout = float(timeout)
out = os.path.join(work, "out.pdf")
enc = os.path.join(work, "enc.pdf")
encrypt_args = ["--encrypt", "", "owner", "256", "--"]

def run(argv):
    """(seconds, succeeded) of one process; the time is the wall clock
    from start to exit."""
    t0 = time.perf_counter()
    try:
        code = subprocess.run(argv, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                              timeout=timeout).returncode
    except subprocess.TimeoutExpired:
        code = -1
    return time.perf_counter() - t0, code

def qpdf_ok(code):
    # qpdf exits 3 when it warned but did the work.
    return code in (0, 3)

# operation: (ours, peer, whether the peer writes out.pdf, the input each
# side reads: the file itself, or its copy encrypted by qpdf)
ops = {
    "encrypt": (lambda f: [ours, "encrypt", f, out],
                lambda f: ["qpdf", "--stream-data=preserve"] + encrypt_args + [f, out], True,
                False),
    "decrypt": (lambda f: [ours, "decrypt", f, out],
                lambda f: ["qpdf", "--stream-data=preserve", "--decrypt", f, out], True, True),
    "sign": (lambda f: [ours, "sign", f, out, pfx, "secret"],
             lambda f: ["openssl", "dgst", "-sha1", f], False, False),
}
ops = {k: v for k, v in ops.items() if k in wanted.split(",")}
sets = {}
for line in open(listing).read().splitlines():
    name, f = line.split("\t", 1)
    sets.setdefault(name, []).append(f)

def clean(*paths):
    for p in paths:
        if os.path.exists(p):
            os.remove(p)

for name, files in sets.items():
    for op, (mine, peer, peer_writes, encrypted) in ops.items():
        tot = [0.0, 0.0]
        used = left = ours_failed = peer_failed = unprepared = 0
        for f in files:
            clean(out, enc)
            if encrypted:
                prep = run(["qpdf", "--stream-data=preserve"] + encrypt_args + [f, enc])
                if not qpdf_ok(prep[1]) or not os.path.exists(enc):
                    unprepared += 1
                    continue
                f = enc
            with open(f, "rb") as h:  # the same cache state for both
                while h.read(1 << 20):
                    pass
            a = run(mine(f))
            a_ok = a[1] == 0 and os.path.exists(out)
            clean(out)
            b = run(peer(f))
            b_ok = (qpdf_ok(b[1]) and os.path.exists(out)) if peer_writes else b[1] == 0
            clean(out)
            ours_failed += not a_ok
            peer_failed += not b_ok
            if not (a_ok and b_ok):
                left += 1
                continue
            used += 1
            tot[0] += a[0]; tot[1] += b[0]
        clean(enc)
        note = f", {unprepared} not encrypted by qpdf" if encrypted else ""
        print(f"{name} {op}: {used} files ({left} left out: ours failed on {ours_failed}, "
              f"peer on {peer_failed}{note}): ours {tot[0]:.2f} s, peer {tot[1]:.2f} s, "
              f"time ours / peer = {tot[0] / max(tot[1], 1e-9):.2f}")
        sys.stdout.flush()
PY
