#!/usr/bin/env bash
# Installs the build into a temporary prefix and runs the programs from there: the wizard
# finds its help book and settings in PREFIX/share/dorvask, and dorvask-cli migrates the
# sample source into an embedded database.
# Usage: install_test.sh BUILD_DIR MAKE_SAMPLE [DORVASK]
set -euo pipefail
build=$1 make_sample=$2 gui=${3:-}
prefix=$(mktemp -d /tmp/dorvask-install.XXXXXX)
trap 'rm -rf "$prefix"' EXIT

fail() {
    echo "FAIL: $*"
    exit 1
}

cmake --install "$build" --prefix "$prefix" >/dev/null

expected=(bin/dorvask-cli share/dorvask/dorvask.ini share/man/man1/dorvask-cli.1.gz)
if [[ -n "$gui" ]]; then
    expected+=(bin/dorvask share/dorvask/DORVASK.HLP share/man/man1/dorvask.1.gz
               share/applications/dorvask.desktop
               share/icons/hicolor/scalable/apps/dorvask.svg
               share/icons/hicolor/48x48/apps/dorvask.png
               share/icons/hicolor/128x128/apps/dorvask.png)
fi
for file in "${expected[@]}"; do
    [[ -s "$prefix/$file" ]] || fail "$file was not installed"
done
[[ ! -e "$prefix/bin/dorvask.ini" ]] || fail "the settings file belongs in share, not bin"

version=$("$prefix/bin/dorvask-cli" --version)
grep -qx "settings: $prefix/share/dorvask/dorvask.ini" <<<"$version" ||
    fail "dorvask-cli --version does not use the installed settings: $version"
if [[ -n "$gui" ]]; then
    version=$(env -u DISPLAY -u WAYLAND_DISPLAY "$prefix/bin/dorvask" --version)
    grep -qx "help:     $prefix/share/dorvask/DORVASK.HLP" <<<"$version" ||
        fail "dorvask --version does not find the installed help book: $version"
    grep -qx "settings: $prefix/share/dorvask/dorvask.ini" <<<"$version" ||
        fail "dorvask --version does not find the installed settings: $version"
fi

mkdir "$prefix/work"
cd "$prefix/work"
"$make_sample" "$prefix/work/source" >/dev/null
status=0
"$prefix/bin/dorvask-cli" migrate --source "$prefix/work/source" \
    --database "$prefix/work/sample.fdb" --create >"$prefix/work/out.txt" \
    2>"$prefix/work/log.txt" || status=$?
if ((status != 0)); then
    cat "$prefix/work/out.txt" "$prefix/work/log.txt"
    fail "migrate from the installed program exited $status"
fi
grep -q "inserted, 0 failed" "$prefix/work/out.txt" || fail "no summary: $(cat "$prefix/work/out.txt")"
echo "installed into $prefix and migrated the sample from there"
