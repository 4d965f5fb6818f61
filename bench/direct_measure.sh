# Sourced by the bench scripts that time bench_direct_access against peer
# programs, one process per file for each side.
#
# direct_measure_build: sets OURS to bench_direct_access built in Release in
# $BUILD (unless OURS, from $VPL_DIRECT_ACCESS_EXE, names another build).
#
# direct_measure: runs the operations of OPS_TABLE on the files of FILES
# (see pdf_inputs.sh) and on a large file of PAGES stored 64 KB image pages
# made for the run, each process given TIMEOUT seconds. OPS_TABLE has one
# operation a line: its name, our command, the peer's command and the file
# both write ("-" for none), separated by tabs; the commands' words may be
# {ours}, {f} (the input), {out} (a PDF), {png} or {txt}. WANTED (comma
# separated) keeps some operations only; PEER names the peer in the report;
# STARTUP, when set, is a peer command whose start-up cost is reported
# beside ours (ours run with no argument). For each set and operation it
# prints the total times, the largest peak resident size of each side, and
# the ratios ours / peer of the total times, of the largest peaks and of the
# sums of the files' peaks (below 1 is faster or smaller). A file on which
# either side fails or runs out of time is left out of both totals and
# counted.

direct_measure_build() {
    if [ -n "${OURS:-}" ]; then return; fi
    export CCACHE_BASEDIR="$ROOT" CCACHE_NOHASHDIR=1
    cmake -S "$ROOT" -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=Release -DVPL_BENCH=ON \
        -DVPL_SANITIZE=OFF -DVPL_TESTS=OFF -DCMAKE_UNITY_BUILD=ON \
        -DCMAKE_C_COMPILER_LAUNCHER=ccache -DCMAKE_CXX_COMPILER_LAUNCHER=ccache >/dev/null
    if ! cmake --build "$BUILD" --target bench_direct_access -- -j2 >/dev/null 2>&1; then
        echo "bench_direct_access does not build" >&2
        exit 1
    fi
    OURS="$BUILD/bench/bench_direct_access"
}

direct_measure() {
    [ -x /usr/bin/time ] || { echo "/usr/bin/time is not installed (tools/deps)" >&2; exit 1; }
    WORK=$(mktemp -d)
    trap 'rm -rf "$WORK"' EXIT
    local large="$WORK/large-$PAGES.pdf"
    "$OURS" make "$large" "$PAGES"
    echo "corpus: ${#FILES[@]} files; large file: $PAGES pages, $(stat -c %s "$large") bytes"
    {
        [ ${#FILES[@]} -eq 0 ] || printf 'corpus\t%s\n' "${FILES[@]}"
        printf 'large\t%s\n' "$large"
    } >"$WORK/files.txt"
    printf '%s\n' "$OPS_TABLE" >"$WORK/ops.txt"
    # Each program is waited for with wait4, which gives that process's own
    # peak resident size; the time is the wall clock from start to exit.
    python3 - "$OURS" "$WORK" "$TIMEOUT" "$WORK/files.txt" "$WORK/ops.txt" "${WANTED:-}" \
        "$PEER" "${STARTUP:-}" <<'PY'
import os, subprocess, sys, time

ours, work, timeout, listing, table, wanted, peer_name, startup = sys.argv[1:9]
timeout = float(timeout)
names = {"ours": ours, "out": os.path.join(work, "out.pdf"),
         "png": os.path.join(work, "out.png"), "txt": os.path.join(work, "out.txt")}

rss_file = os.path.join(work, "rss.txt")

def run(argv):
    """(seconds, peak MB, exit status) of one process."""
    # The peak comes from /usr/bin/time: a process keeps the peak of the
    # process it was forked from, and this one holds the interpreter. The
    # time limit is timeout's, so the program itself is stopped.
    if os.path.exists(rss_file):
        os.remove(rss_file)
    t0 = time.perf_counter()
    p = subprocess.Popen(["/usr/bin/time", "-f", "%M", "-o", rss_file,
                          "timeout", "--kill-after=5", str(timeout)] + argv,
                         stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    status = p.wait()
    t = time.perf_counter() - t0
    try:
        peak = int(open(rss_file).read().split()[-1]) / 1024.0
    except (OSError, ValueError, IndexError):
        peak = 0.0
    return t, peak, status

def peer_ok(code):
    # qpdf exits 3 when it warned but did the work.
    return code in (0, 3)

def command(words, f):
    return [w.format(f=f, **names) for w in words.split()]

# operation: (our command, the peer's, the file each writes, or None)
ops = {}
for line in open(table).read().splitlines():
    if not line.strip():
        continue
    name, mine, peer, written = line.split("\t")
    ops[name] = (mine, peer, None if written == "-" else written.format(**names))
if wanted:
    ops = {k: v for k, v in ops.items() if k in wanted.split(",")}

if startup:
    # What starting a process costs each side: ours with no work to do (it
    # answers with its usage), the peer's given command.
    start = []
    for argv in ([ours], startup.split()):
        runs = [run(argv) for _ in range(20)]
        start.append((sum(r[0] for r in runs) / len(runs), max(r[1] for r in runs)))
    print(f"start-up: ours {start[0][0] * 1000:.1f} ms, {start[0][1]:.1f} MB; "
          f"{peer_name} {start[1][0] * 1000:.1f} ms, {start[1][1]:.1f} MB")

sets = {}
for line in open(listing).read().splitlines():
    name, f = line.split("\t", 1)
    sets.setdefault(name, []).append(f)

def clean():
    for key in ("out", "png", "txt"):
        if os.path.exists(names[key]):
            os.remove(names[key])

for name, files in sets.items():
    for op, (mine, peer, written) in ops.items():
        tot = [0.0, 0.0]
        peak = [0.0, 0.0]
        peaks = [0.0, 0.0]
        used = left = ours_failed = peer_failed = 0
        for f in files:
            with open(f, "rb") as h:  # the same cache state for both
                while h.read(1 << 20):
                    pass
            clean()
            a = run(command(mine, f))
            a_ok = a[2] == 0 and (written is None or os.path.exists(written))
            clean()
            b = run(command(peer, f))
            b_ok = peer_ok(b[2]) and (written is None or os.path.exists(written))
            clean()
            ours_failed += not a_ok
            peer_failed += not b_ok
            if not (a_ok and b_ok):
                left += 1
                continue
            used += 1
            tot[0] += a[0]; tot[1] += b[0]
            peak[0] = max(peak[0], a[1]); peak[1] = max(peak[1], b[1])
            peaks[0] += a[1]; peaks[1] += b[1]
        p = peer_name
        print(f"{name} {op}: {used} files ({left} left out: ours failed on {ours_failed}, "
              f"{p} on {peer_failed}): "
              f"ours {tot[0]:.2f} s, {p} {tot[1]:.2f} s, time ours / {p} = "
              f"{tot[0] / max(tot[1], 1e-9):.2f}; largest peak ours {peak[0]:.1f} MB, "
              f"{p} {peak[1]:.1f} MB, largest peak ours / {p} = "
              f"{peak[0] / max(peak[1], 1e-9):.2f}, sum of peaks ours / {p} = "
              f"{peaks[0] / max(peaks[1], 1e-9):.2f}")
        sys.stdout.flush()
PY
}
