#!/usr/bin/env bash
# Installs what is missing, builds, and starts the program on its embedded
# SQLite database (in ~/.local/share/chengyan unless --data-dir is given).
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
scripts/build.sh
exec build/chengyan "$@"
