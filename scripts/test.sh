#!/usr/bin/env bash
# Installs what is missing, builds, and runs the whole test suite on SQLite
# and on a throw-away local PostgreSQL server.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)
scripts/setup.sh
scripts/build.sh
# Everything the build found must come from scripts/packages.txt, or a fresh
# machine cannot build it.
scripts/check_packages.sh scripts/packages.txt build/CMakeCache.txt

pgdir=$(mktemp -d /tmp/chengyan-pg.XXXXXX)
trap '"$root"/scripts/pg_cluster.sh stop "$pgdir"' EXIT
# First free loopback port from 54329 on.
port=54329
while (echo >"/dev/tcp/127.0.0.1/$port") 2>/dev/null; do port=$((port + 1)); done
if scripts/pg_cluster.sh start "$pgdir" "$port"; then
  export CHENGYAN_TEST_PG_HOST=127.0.0.1 CHENGYAN_TEST_PG_PORT=$port CHENGYAN_TEST_PG_USER=postgres
else
  for log in "$pgdir"/*.log; do
    [[ -f $log ]] && { echo "--- $log" >&2; cat "$log" >&2; }
  done
  # In CI the PostgreSQL half of the suite must run; on a developer's
  # machine without a server it is reported as skipped.
  if [[ ${CI:-} == true ]]; then
    echo "PostgreSQL test server did not start (log above); CI needs it" >&2
    exit 1
  fi
  echo "PostgreSQL test server did not start; its tests will be reported as skipped" >&2
  unset CHENGYAN_TEST_PG_PORT
fi

# A throw-away CUPS server for the receipt-printer tests (skipped without it).
cupsdir=$(mktemp -d /tmp/chengyan-cups.XXXXXX)
trap '"$root"/scripts/pg_cluster.sh stop "$pgdir"; "$root"/scripts/cups_server.sh stop "$cupsdir"' EXIT
cupsport=$((port + 1))
while (echo >"/dev/tcp/127.0.0.1/$cupsport") 2>/dev/null; do cupsport=$((cupsport + 1)); done
if cupsvars=$(scripts/cups_server.sh start "$cupsdir" "$cupsport"); then
  while IFS= read -r v; do export "${v?}"; done <<<"$cupsvars"
else
  if [[ ${CI:-} == true ]]; then
    echo "CUPS test server did not start; CI needs it" >&2
    exit 1
  fi
  echo "CUPS test server did not start; its test will be reported as skipped" >&2
fi

export QT_QPA_PLATFORM=offscreen
cd build
ctest --output-on-failure -j "$(nproc)" --timeout 600
cd "$root"

# Hostile input: the whole suite again under AddressSanitizer and
# UndefinedBehaviorSanitizer (with the same servers), then every fuzz target
# for a short while. CHENGYAN_SANITIZE=0 skips this on a developer's
# machine; CI always runs it.
if [[ ${CI:-} == true || ${CHENGYAN_SANITIZE:-1} != 0 ]]; then
  started=$(date +%s)
  scripts/build_asan.sh
  scripts/check_packages.sh scripts/packages.txt build-asan/CMakeCache.txt
  export ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
  export LSAN_OPTIONS="suppressions=$root/fuzz/lsan.supp:print_suppressions=0"
  (cd build-asan && ctest --output-on-failure -j "$(nproc)" --timeout 1800)
  scripts/fuzz.sh
  echo "sanitizer stage: $(( $(date +%s) - started ))s"
fi
