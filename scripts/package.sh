#!/usr/bin/env bash
# Builds the Debian package build/package/chengyan_<version>_<arch>.deb with
# CPack from the build tree of scripts/build.sh (built incrementally, not a
# second time; CPack strips the programs). Install it with
#   sudo apt install ./build/package/chengyan_*.deb
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/build.sh
cd build
cpack -G DEB
ls -1 "$PWD"/package/chengyan_*.deb
