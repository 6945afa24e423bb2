#!/usr/bin/env bash
# Runs every fuzz target of build-asan/: the number of executions kept in
# fuzz/runs.txt (at most 90 s each), or, given a time (CHENGYAN_FUZZ_SECONDS
# or the first argument), for that long. Further arguments name targets. Starts from the kept inputs in fuzz/corpus/<target>/;
# a crash, leak, sanitizer report or hang fails the run and leaves the
# input in build-asan/fuzz-findings/<target>/.
# The seed is fixed (CHENGYAN_FUZZ_SEED, 0 for a random one) and the runs
# counted, so CI explores nearly what a run here explored, not what its
# speed allows.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)
seconds=${1:-${CHENGYAN_FUZZ_SECONDS:-}}
shift || true
targets=("$@")
if ((${#targets[@]} == 0)); then
  for d in fuzz/corpus/*/; do targets+=("$(basename "$d")"); done
fi
seed=${CHENGYAN_FUZZ_SEED:-20261213}
export QT_QPA_PLATFORM=offscreen
export QT_HASH_SEED=0
export ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=1}"
export UBSAN_OPTIONS="${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}"
export LSAN_OPTIONS="suppressions=$root/fuzz/lsan.supp:print_suppressions=0"
failed=()
for t in "${targets[@]}"; do
  bin=build-asan/fuzz/$t
  [[ -x $bin ]] || { echo "fuzz target $t is not built ($bin)" >&2; exit 1; }
  work=$(mktemp -d /tmp/chengyan-fuzz-$t.XXXXXX)
  # Absolute, so that no finding lands in the working folder of a run by hand.
  findings=$root/build-asan/fuzz-findings/$t
  mkdir -p "$findings"
  if [[ -n $seconds ]]; then
    limit=(-max_total_time="$seconds")
    what="${seconds}s"
  else
    runs=$(awk -v t="$t" '$1 == t { print $2 }' fuzz/runs.txt)
    [[ -n $runs ]] || { echo "fuzz target $t has no line in fuzz/runs.txt" >&2; exit 1; }
    limit=(-runs="$runs" -max_total_time=90)
    what="$runs runs"
  fi
  echo "== $t: $what, seed $seed"
  # New inputs go to the scratch folder; the kept ones are only read.
  if "$bin" -seed="$seed" "${limit[@]}" -timeout=10 -rss_limit_mb=2048 -print_final_stats=1 \
      -artifact_prefix="$findings/" "$work" "fuzz/corpus/$t" >"$findings/log" 2>&1; then
    grep -E '^stat::number_of_executed_units|^stat::new_units_added' "$findings/log" | sed "s/^/   /"
  else
    echo "   FAILED; the input is in $findings/, the log:" >&2
    tail -n 60 "$findings/log" >&2
    failed+=("$t")
  fi
  rm -rf "$work"
done
if ((${#failed[@]})); then
  echo "fuzz targets that failed: ${failed[*]}" >&2
  exit 1
fi
echo "fuzz: ${#targets[@]} targets ran without a fault"
