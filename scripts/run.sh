#!/usr/bin/env bash
# Builds Dorvask (release) and starts it.
set -euo pipefail
cd "$(dirname "$0")/.."

"$PWD/scripts/setup.sh"
cmake --preset release >/dev/null
cmake --build --preset release

exec build/release/src/app/dorvask "$@"
