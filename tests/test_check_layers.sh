#!/usr/bin/env bash
# The layer check on the sources, and on a small tree with one include that
# reaches up, which it must name.
#   test_check_layers.sh CHECK_SCRIPT SRC_DIR
set -euo pipefail
check=$1 src=$2
bash "$check" "$src"

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/data" "$work/kit" "$work/sales" "$work/pos" "$work/app"
printf '#include "data/money.h"\n' >"$work/kit/grid.cpp"
printf '#include "kit/grid.h"\n#include "app/commands.h"\n' >"$work/sales/window.cpp"
printf '#include "data/money.h"\n  #include "sales/texts.h"\n' >"$work/pos/window.cpp"
printf '#include "sales/texts.h"\n' >"$work/app/main.cpp"
status=0
bash "$check" "$work" >"$work/out" 2>&1 || status=$?
cat "$work/out"
((status == 1)) || { echo "FAIL: the check passed a tree that includes upwards" >&2; exit 1; }
grep -q '^sales/window.cpp:2: sales includes app/' "$work/out" || { echo "FAIL: upward include not named" >&2; exit 1; }
grep -q '^pos/window.cpp:2: pos includes sales/' "$work/out" || { echo "FAIL: sideways include not named" >&2; exit 1; }
(($(wc -l <"$work/out") == 2)) || { echo "FAIL: includes downwards were reported" >&2; exit 1; }
echo "layers hold"
