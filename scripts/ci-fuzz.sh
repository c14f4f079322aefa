#!/usr/bin/env bash
# CI: each fuzz target for a bounded number of runs, from its committed corpus, in the sanitizer
# build folder that scripts/ci-sanitize.sh made (built here if it is missing). A crash, a
# sanitizer report, a leak or a broken property fails the script; the input that did it is copied
# to fuzz-findings/ and, once fixed, belongs in the target's corpus.
#   DUVANTO_FUZZ_RUNS  executions per target (default 200000; the refresh target, whose inputs
#                      are up to 600 refreshes each, runs a twentieth of that)
#   DUVANTO_FUZZ_SECONDS  upper bound per target (default 90)
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)

build_dir=${DUVANTO_SANITIZE_BUILD_DIR:-build-sanitize}
runs=${DUVANTO_FUZZ_RUNS:-200000}
seconds=${DUVANTO_FUZZ_SECONDS:-90}
if [ ! -x "$build_dir/tests/fuzz/fuzz_refresh" ]; then
  cmake --preset fuzz -B "$build_dir"
  cmake --build "$build_dir" --target duvanto_fuzzers -j "$(nproc)"
fi

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1
export UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1

for target in fuzz_parse_quote fuzz_refresh fuzz_fifostack fuzz_alert_file fuzz_stock_search fuzz_watchlist; do
  n=$runs
  [ "$target" = fuzz_refresh ] && n=$((runs / 20))
  mkdir -p "$work/$target"
  echo "== $target: up to $n runs or $seconds s"
  # New inputs go to the scratch folder; the committed corpus is only read. Failing inputs are
  # written to the scratch folder too (artifact_prefix).
  rc=0
  "$root/$build_dir/tests/fuzz/$target" -seed=1 -runs="$n" -max_total_time="$seconds" \
    -max_len=4096 -print_final_stats=1 -artifact_prefix="$work/" "$work/$target" "$root/tests/fuzz/corpus/$target" \
    >"$work/$target.log" 2>&1 || rc=$?
  grep -E '^#[0-9]+ +DONE|^stat::number_of_executed_units' "$work/$target.log" || true
  if [ "$rc" -ne 0 ]; then
    tail -n 60 "$work/$target.log" >&2
    mkdir -p fuzz-findings
    cp "$work"/crash-* "$work"/leak-* "$work"/timeout-* "$work"/oom-* fuzz-findings/ 2>/dev/null || true
    echo "$target failed (exit $rc); failing inputs, if any, are in fuzz-findings/" >&2
    exit 1
  fi
done
