#!/usr/bin/env bash
# Builds Dorvask (release), writes the sample source, migrates it into an embedded database
# with dorvask-cli and prints the summary. With --wizard it then opens the wizard, which
# starts on the same sample (its description file names the sample and the database).
# Usage: scripts/run.sh [--wizard]
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD

"$root/scripts/setup.sh"
cmake --preset release >/dev/null
cmake --build --preset release --target dorvask dorvask-cli dorvask-make-sample

bin="$root/build/release/src/app"
work="$root/build/release/sample-run"
mkdir -p "$work"
"$root/build/release/tools/dorvask-make-sample" "$work/source" >/dev/null

# Error files of failed rows land in the current directory, as the wizard writes them.
cd "$work"
"$bin/dorvask-cli" migrate --source "$work/source" --database "$work/sample.fdb" --create \
    2>"$work/migrate.log"
echo "Log: $work/migrate.log"

if [[ "${1:-}" == "--wizard" ]]; then
    if [[ -z "${DISPLAY:-}" && -z "${WAYLAND_DISPLAY:-}" ]]; then
        echo "No display: run it as 'xvfb-run -a scripts/run.sh --wizard' or from a desktop." >&2
        exit 2
    fi
    exec "$bin/dorvask"
fi
