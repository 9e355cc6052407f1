#!/usr/bin/env bash
# Builds Dorvask and runs every test. The default build is the sanitizer one (AddressSanitizer
# and UndefinedBehaviorSanitizer), so each run also proves that no reader reads out of bounds;
# the release build is built too.
# Usage: scripts/test.sh [preset] [ctest arguments...]   (preset: asan, debug or release)
set -euo pipefail
cd "$(dirname "$0")/.."

"$PWD/scripts/setup.sh"

preset="${1:-asan}"
shift || true

cmake --preset "$preset" >/dev/null
cmake --build --preset "$preset"
# The release build as well: the optimiser finds warnings (errors here) that a build without
# it never meets, and its programs are the ones the package test packs and checks.
if [[ "$preset" != release ]]; then
    cmake --preset release >/dev/null
    cmake --build --preset release
fi

# A private Firebird server on loopback serves the tests that go through the network client.
"$PWD/scripts/fbserver.sh" start
before_tests=$(mktemp)
trap '"$PWD/scripts/fbserver.sh" stop; rm -f "$before_tests"' EXIT
eval "$("$PWD/scripts/fbserver.sh" env)"

ctest --preset "$preset" -j "$(nproc)" "$@"

# Tests write only into temporary folders of their own: a file that appeared during the run
# in the folders they run in (the build's test folders) or in the checkout is one they left.
left=$(find "build/$preset/tests" -newer "$before_tests" ! -type d ! -path '*/CMakeFiles/*'
    find . -maxdepth 1 -newer "$before_tests" ! -type d)
if [[ -n "$left" ]]; then
    printf 'test.sh: the tests left these files where they ran:\n%s\n' "$left" >&2
    exit 1
fi

# A few seconds of each reader's fuzz target over its corpus.
"$PWD/scripts/fuzz.sh" 5
