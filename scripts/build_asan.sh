#!/usr/bin/env bash
# Configures once and builds incrementally into build-asan/: the whole
# program, its tests and the fuzz targets with clang, AddressSanitizer and
# UndefinedBehaviorSanitizer.
set -euo pipefail
cd "$(dirname "$0")/.."
export CCACHE_DIR="${CCACHE_DIR:-$HOME/.cache/chengyan-ccache}"
export CCACHE_BASEDIR="$(pwd)" CCACHE_NOHASHDIR=1
if [[ ! -f build-asan/build.ninja ]]; then
  # -O1 and line tables only: quick to build, stack traces still name lines.
  cmake -S . -B build-asan -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DCMAKE_CXX_COMPILER=clang++-14 \
    -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O1 -gline-tables-only" \
    -DCHENGYAN_BUILD_TESTS=ON -DCHENGYAN_SANITIZE=ON "$@"
fi
cmake --build build-asan -j "${CHENGYAN_JOBS:-$(nproc)}"
