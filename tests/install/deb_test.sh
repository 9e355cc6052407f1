#!/usr/bin/env bash
# Makes the Debian package from the release build, unpacks it into a temporary root and
# runs dorvask-cli from there: its version and settings, and a migration of the sample; then
# lintian, which must report no errors. Skipped (exit 77) without dpkg-deb or without a
# release build beside this one, and at the end without lintian.
# Usage: deb_test.sh RELEASE_BUILD_DIR MAKE_SAMPLE
set -euo pipefail
release=$1 make_sample=$2

skip() {
    echo "SKIPPED: $*"
    exit 77
}
fail() {
    echo "FAIL: $*"
    exit 1
}

command -v dpkg-deb >/dev/null || skip "dpkg-deb is not installed"
for program in dorvask-cli dorvask; do
    [[ -x "$release/src/app/$program" ]] ||
        skip "no release build of $program in $release (cmake --preset release &&" \
            "cmake --build --preset release --target dorvask dorvask-cli)"
done

work=$(mktemp -d /tmp/dorvask-deb.XXXXXX)
trap 'rm -rf "$work"' EXIT
(cd "$release" && cpack -G DEB -B "$work/package" >"$work/cpack.log" 2>&1) ||
    { cat "$work/cpack.log"; fail "cpack -G DEB failed"; }
debs=("$work"/package/dorvask_*.deb)
[[ -f "${debs[0]}" ]] || fail "cpack made no dorvask_*.deb"
deb=${debs[0]}

depends=$(dpkg-deb -f "$deb" Depends)
for needed in firebird3.0-server-core libfbclient2 libqt6widgets6; do
    grep -q "$needed" <<<"$depends" || fail "Depends lacks $needed: $depends"
done

root="$work/root"
dpkg-deb -x "$deb" "$root"
for file in usr/bin/dorvask usr/bin/dorvask-cli usr/share/dorvask/DORVASK.HLP \
    usr/share/dorvask/dorvask.ini usr/share/applications/dorvask.desktop \
    usr/share/man/man1/dorvask-cli.1.gz usr/share/man/man1/dorvask.1.gz \
    usr/share/doc/dorvask/copyright usr/share/doc/dorvask/changelog.gz; do
    [[ -s "$root/$file" ]] || fail "the package lacks /$file"
done

version=$("$root/usr/bin/dorvask-cli" --version)
grep -qx "settings: $root/usr/share/dorvask/dorvask.ini" <<<"$version" ||
    fail "the unpacked dorvask-cli does not find its settings: $version"

mkdir "$work/run"
cd "$work/run"
"$make_sample" "$work/run/source" >/dev/null
"$root/usr/bin/dorvask-cli" migrate --source "$work/run/source" --database "$work/run/s.fdb" \
    --create --ini "$work/run/m.ini" --sql "$work/run/m.sql" >"$work/run/out.txt" \
    2>"$work/run/log.txt" || { cat "$work/run/out.txt" "$work/run/log.txt"; fail "migrate failed"; }
grep -q "inserted, 0 failed" "$work/run/out.txt" || fail "no summary: $(cat "$work/run/out.txt")"

echo "$(basename "$deb") unpacked and ran: Depends: $depends"

# Debian's own judgement of the package: no errors; its warnings are shown.
command -v lintian >/dev/null || skip "lintian is not installed (scripts/setup.sh installs it)"
lintian --tag-display-limit 0 "$deb" >"$work/lintian.txt" 2>"$work/lintian.err" ||
    [[ -s "$work/lintian.txt" ]] || { cat "$work/lintian.err"; fail "lintian did not run"; }
cat "$work/lintian.txt"
if grep -q '^E:' "$work/lintian.txt"; then
    fail "lintian reports errors"
fi
echo "lintian: no errors"
