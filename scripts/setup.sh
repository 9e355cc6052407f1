#!/usr/bin/env bash
# Installs every Debian package that building, testing and running Dorvask need.
# Idempotent: when everything is present it only checks and returns.
#
# As root it installs them directly, otherwise through sudo; without sudo it says what to
# run. It never stops at a question: apt runs with debconf's noninteractive front end, and
# the one question of the Firebird server package (the system server's SYSDBA password) is
# answered beforehand with an empty password, from which the package makes a random one.
# That server package is here for the tests' private loopback server (scripts/fbserver.sh);
# the system's own Firebird service is left as Debian sets it up.
set -euo pipefail

packages=(
    build-essential cmake ninja-build pkg-config git
    googletest libgtest-dev libgmock-dev libbenchmark-dev
    qt6-base-dev libgl-dev fonts-dejavu-core libuchardet-dev libenca-dev
    firebird-dev libfbclient2 firebird3.0-server-core firebird3.0-utils firebird3.0-server
    xvfb xauth clang-format clang-14 libclang-rt-14-dev lintian
)

missing=()
for p in "${packages[@]}"; do
    status=$(dpkg-query -W -f='${Status}' "$p" 2>/dev/null || true)
    [[ "$status" == "install ok installed" ]] || missing+=("$p")
done

if ((${#missing[@]} == 0)); then
    exit 0
fi

sudo_cmd=()
if [[ $(id -u) -ne 0 ]]; then
    if ! command -v sudo >/dev/null 2>&1; then
        cat >&2 <<EOF
setup: these Debian packages are missing: ${missing[*]}
setup: installing them needs root, and sudo is not installed. Run this script as root
       (su -c scripts/setup.sh), or have an administrator run:
       apt-get install --no-install-recommends ${missing[*]}
EOF
        exit 1
    fi
    sudo_cmd=(sudo)
fi

# sudo starts commands with a clean environment, so the front end is passed in the command.
as_root() {
    "${sudo_cmd[@]}" env DEBIAN_FRONTEND=noninteractive DEBCONF_NONINTERACTIVE_SEEN=true "$@"
}

echo "setup: installing ${missing[*]}"
echo "firebird3.0-server shared/firebird/sysdba_password/first_install password " |
    as_root debconf-set-selections
as_root apt-get update -qq
as_root apt-get install -y -qq --no-install-recommends \
    -o Dpkg::Options::=--force-confdef -o Dpkg::Options::=--force-confold "${missing[@]}"
