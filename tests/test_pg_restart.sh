#!/usr/bin/env bash
# An idle till while its PostgreSQL server restarts: on a throw-away server of
# this test's own, since a restart cuts every session of the server short.
#   test_pg_restart.sh PG_CLUSTER_SCRIPT TEST_DATABASE_BINARY
set -euo pipefail
cluster=$1 binary=$2
command -v initdb >/dev/null 2>&1 || ls /usr/lib/postgresql/*/bin/initdb >/dev/null 2>&1 || { echo "no PostgreSQL server here"; exit 77; }
dir=$(mktemp -d /tmp/chengyan-pg-restart.XXXXXX)
trap 'bash "$cluster" stop "$dir"' EXIT
port=55900
while (echo >"/dev/tcp/127.0.0.1/$port") 2>/dev/null; do port=$((port + 1)); done
bash "$cluster" start "$dir" "$port"
export CHENGYAN_TEST_ENGINE=postgres CHENGYAN_TEST_PG_HOST=127.0.0.1 CHENGYAN_TEST_PG_PORT=$port CHENGYAN_TEST_PG_USER=postgres
export CHENGYAN_TEST_PG_RESTART="bash '$cluster' restart '$dir'"
out=$("$binary" tillWorksAtOnceAfterTheServerRestarted 2>&1) || { echo "$out"; exit 1; }
echo "$out"
# A skip would pass silently: the case must have run.
grep -q '^PASS   : DatabaseTest::tillWorksAtOnceAfterTheServerRestarted()' <<<"$out" || { echo "FAIL: the restart case did not run" >&2; exit 1; }
