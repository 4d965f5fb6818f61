#!/usr/bin/env python3
"""Times our page rendering against `mutool draw` file by file: for each file,
N runs of each (default 5), ours and mutool alternately, one process per run,
and prints the medians of the wall-clock seconds, the ratio of the medians,
and the median user+system seconds of each:

  file <ours s> <mutool s> ratio <r> cpu <ours s> <mutool s> <file>

followed by the files whose ratio is above --above (default 2). Short runs are
sensitive to load: pin the run to idle CPUs (--pin 6,7 or taskset) and compare
ratios, not seconds.

  bench/render_median.py [--runs N] [--pages N] [--dpi D] [--format png|bmp]
                         [--pin CPUS] [--above R] [--before EXE] file|folder ...
    --runs N     runs of each renderer per file (default 5)
    --pages N    pages 1..N (default 3; fewer when the file has fewer)
    --format F   png (default: both write PNG) or bmp (ours BMP through the
                 public class, mutool PPM: no compressor on either side)
    --pin CPUS   run on these CPUs only, e.g. 6,7
    --above R    the ratio above which a file is listed at the end (default 2)
    --timeout S  seconds a run may take before it is killed (default 120)
    --before EXE another build of ours (e.g. main's) run in the same
                 interleaving; its median and its ratio to mutool follow
                 on the file's line ("before <s> ratio <r> cpu <s>")
Ours is $VPL_RENDER_PAGES_EXE, or build/rel/bench/bench_render_pages here.
"""
import argparse
import os
import shutil
import statistics
import subprocess
import sys
import tempfile
import threading
import time

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))


def pdf_files(inputs):
    files = []
    for item in inputs:
        if os.path.isdir(item):
            found = []
            for folder, _, names in os.walk(item):
                found += [os.path.join(folder, n) for n in names if n.lower().endswith('.pdf')]
            files += sorted(found)
        else:
            files.append(item)
    return files


def page_count(path):
    try:
        out = subprocess.run(['qpdf', '--show-npages', path], capture_output=True,
                             text=True, timeout=60).stdout.strip()
        return int(out)
    except (ValueError, subprocess.TimeoutExpired):
        return 0


def timed(cmd, env, out_dir, timeout):
    """(wall seconds, user+system seconds, exit status) of one run, into an
    emptied output folder."""
    shutil.rmtree(out_dir, ignore_errors=True)
    os.makedirs(out_dir)
    t0 = time.perf_counter()
    proc = subprocess.Popen(cmd, env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    killer = threading.Timer(timeout, proc.kill)
    killer.start()
    try:
        _, status, usage = os.wait4(proc.pid, 0)
    except KeyboardInterrupt:
        proc.kill()
        raise
    finally:
        killer.cancel()
    wall = time.perf_counter() - t0
    proc.returncode = os.waitstatus_to_exitcode(status)
    return wall, usage.ru_utime + usage.ru_stime, proc.returncode


def main():
    ap = argparse.ArgumentParser(description=__doc__.split('\n')[0])
    ap.add_argument('--runs', type=int, default=5)
    ap.add_argument('--pages', type=int, default=3)
    ap.add_argument('--dpi', type=float, default=72)
    ap.add_argument('--format', choices=['png', 'bmp'], default='png')
    ap.add_argument('--pin', default='')
    ap.add_argument('--above', type=float, default=2.0)
    ap.add_argument('--timeout', type=float, default=120)
    ap.add_argument('--before', default='')
    ap.add_argument('inputs', nargs='+')
    args = ap.parse_args()
    if args.pin:
        cpus = set()
        for part in args.pin.split(','):
            lo, _, hi = part.partition('-')
            cpus.update(range(int(lo), int(hi or lo) + 1))
        os.sched_setaffinity(0, cpus)
    ours = os.environ.get('VPL_RENDER_PAGES_EXE') or os.path.join(
        ROOT, 'build/rel/bench/bench_render_pages')
    if not os.access(ours, os.X_OK):
        sys.exit(f'{ours} is not built (VPL_RENDER_PAGES_EXE names another build)')
    env = dict(os.environ)
    if args.format == 'bmp':
        env['VPL_RENDER_RAW'] = 'bmp'
    else:
        env.pop('VPL_RENDER_RAW', None)
    work = tempfile.mkdtemp()
    above = []
    try:
        for f in pdf_files(args.inputs):
            n = page_count(f)
            if n < 1:
                continue
            last = min(n, args.pages)
            dpi = f'{args.dpi:g}'
            out = os.path.join(work, 'out')
            runners = [('ours', [ours, f, '1', str(last), dpi, out])]
            ext = 'ppm' if args.format == 'bmp' else 'png'
            runners.append(('mutool', ['mutool', 'draw', '-q', '-r', dpi, '-F', ext, '-o',
                                       os.path.join(out, 'p%04d.' + ext), f, f'1-{last}']))
            if args.before:
                runners.append(('before', [args.before, f, '1', str(last), dpi, out]))
            results = {name: [] for name, _ in runners}
            for _ in range(args.runs):
                for name, cmd in runners:
                    results[name].append(timed(cmd, env, out, args.timeout))

            def med(name, i):
                return statistics.median(r[i] for r in results[name])
            o, m = med('ours', 0), med('mutool', 0)
            ratio = o / m if m > 0 else 0
            line = (f'file {o:.4f} {m:.4f} ratio {ratio:.2f} cpu {med("ours", 1):.4f} '
                    f'{med("mutool", 1):.4f}')
            if args.before:
                b = med('before', 0)
                line += (f' before {b:.4f} ratio {b / m if m > 0 else 0:.2f} cpu '
                         f'{med("before", 1):.4f}')
            print(f'{line} {f}', flush=True)
            if ratio > args.above:
                above.append((ratio, f))
    finally:
        shutil.rmtree(work, ignore_errors=True)
    print(f'above {args.above:g}x mutool: {len(above)}')
    for ratio, f in sorted(above, reverse=True):
        print(f'  {ratio:.2f} {f}')


if __name__ == '__main__':
    main()
