#!/usr/bin/env bash
# CI: the whole test suite once more, built with clang under AddressSanitizer,
# UndefinedBehaviorSanitizer (no recovery: the first report fails its test) and LeakSanitizer, in
# a build folder of its own. The same build carries the fuzz targets: their committed corpora run
# here as tests, and scripts/ci-fuzz.sh fuzzes them afterwards from this folder.
# The soak is left out: it judges resident memory, which shadow memory and the allocator's
# quarantine make meaningless under AddressSanitizer. It runs in the plain build.
set -euo pipefail
cd "$(dirname "$0")/.."

build_dir=${DUVANTO_SANITIZE_BUILD_DIR:-build-sanitize}
jobs=$(nproc)

cmake --preset sanitize -B "$build_dir"
cmake --build "$build_dir" -j "$jobs"

# Leak checking is on by default with AddressSanitizer on Linux; say so, so that nobody's
# environment turns it off. No suppressions: nothing of ours, and no system library, leaks in
# these runs.
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1:detect_stack_use_after_return=1:check_initialization_order=1:strict_init_order=1
export UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1
ctest --test-dir "$build_dir" --output-on-failure -j "$jobs" -LE soak
