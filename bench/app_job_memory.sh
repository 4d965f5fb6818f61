#!/usr/bin/env bash
# Builds and runs bench_app_job_memory (Release): after a PDF-to-images job
# on four drawing threads, the conversion tool's resident set must fall back
# within a quarter of what the job took. The sanitized test build cannot
# show it (the sanitizer's allocator owns the heap there); its test
# JobMemory checks the live heap only. Exits 1 when the memory is kept.
#   bench/app_job_memory.sh
set -euo pipefail
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
BUILD="${VPL_BENCH_BUILD:-$ROOT/build/bench}"
cmake -S "$ROOT" -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=Release -DVPL_SANITIZE=OFF \
    -DVPL_BENCH=ON -DVPL_TESTS=OFF -DCMAKE_CXX_COMPILER_LAUNCHER=ccache >/dev/null
cmake --build "$BUILD" --parallel "${VPL_JOBS:-3}" --target bench_app_job_memory >/dev/null
WORK="$(mktemp -d)"
trap 'rm -rf "$WORK"' EXIT
"$BUILD/bench/bench_app_job_memory" "$WORK"
