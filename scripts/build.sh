#!/usr/bin/env bash
# Configures once and builds incrementally into build/ (ccache keeps clean
# builds quick too).
set -euo pipefail
cd "$(dirname "$0")/.."
export CCACHE_DIR="${CCACHE_DIR:-$HOME/.cache/chengyan-ccache}"
# Paths inside the tree hash the same from any clone, so a fresh checkout
# reuses what an earlier one compiled.
export CCACHE_BASEDIR="$(pwd)" CCACHE_NOHASHDIR=1
if [[ ! -f build/build.ninja ]]; then
  cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCHENGYAN_BUILD_TESTS=ON "$@"
fi
cmake --build build -j "$(nproc)"
