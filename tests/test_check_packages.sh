#!/usr/bin/env bash
# The package check names the package a list lacks: a throw-away copy of the
# list without libqt6opengl6-dev (which holds the Qt6OpenGL CMake package
# that Qt Charts needs) must fail, naming it.
#   test_check_packages.sh CHECK_SCRIPT PACKAGE_LIST CMAKE_CACHE
set -euo pipefail
check=$1 list=$2 cache=$3
dropped=libqt6opengl6-dev

grep -qx "$dropped" "$list" || { echo "FAIL: $list does not name $dropped" >&2; exit 1; }
grep -q '^Qt6OpenGL_DIR:PATH=/' "$cache" || { echo "FAIL: the build did not find Qt6OpenGL" >&2; exit 1; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
grep -vx "$dropped" "$list" >"$work/packages.txt"

status=0
"$check" "$work/packages.txt" "$cache" >"$work/out" 2>&1 || status=$?
cat "$work/out"
if ((status != 1)); then
  echo "FAIL: the check exited with $status, not 1, on a list without $dropped" >&2
  exit 1
fi
if ! grep -q "^MISSING PACKAGE $dropped: .*Qt6OpenGL" "$work/out"; then
  echo "FAIL: the check did not name $dropped for Qt6OpenGL" >&2
  exit 1
fi
echo "PASS: a list without $dropped fails, naming it"
