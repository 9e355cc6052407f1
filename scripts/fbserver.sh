#!/usr/bin/env bash
# Starts and stops a private Firebird 3 server on loopback for the tests.
#
#   scripts/fbserver.sh start   set up (once) and start the server; returns when it accepts
#                               connections; does nothing when it already runs
#   scripts/fbserver.sh stop    stop it (its files stay, so the password stays the same)
#   scripts/fbserver.sh env     print the shell exports the tests read
#
# The instance never touches the system's server: the FIREBIRD variable points the server at
# a root folder of its own (firebird.conf, plugins.conf, databases.conf, firebird.msg, the
# character set library) with its own port, its own security database and its own
# lock and temporary folders. Only the engine, plugins and character set libraries are
# shared with the Debian installation.
set -euo pipefail

FB_LIB=/usr/lib/x86_64-linux-gnu/firebird/3.0
FB_SERVER=/usr/sbin/firebird
SECURITY_SQL=/usr/share/firebird/3.0/security.sql

ROOT="${DORVASK_FBSERVER_DIR:-/tmp/dorvask-fbserver}"
PORT="${DORVASK_FBSERVER_PORT:-3057}"
SECURITY_DB="$ROOT/security3.fdb"
PROBE_DB="$ROOT/probe.fdb"
PASSWORD_FILE="$ROOT/sysdba.password"
PID_FILE="$ROOT/firebird.pid"
LOG_FILE="$ROOT/server.log"

usage() {
    echo "usage: $0 start|stop|env" >&2
    exit 2
}

# Runs a command with the private configuration, as the engine embedded in the tool.
private() {
    FIREBIRD="$ROOT" FIREBIRD_LOCK="$ROOT/lock" FIREBIRD_TMP="$ROOT/tmp" FIREBIRD_MSG="$ROOT" \
        ISC_USER= ISC_PASSWORD= "$@"
}

write_config() {
    mkdir -p "$ROOT/lock" "$ROOT/tmp"
    chmod 700 "$ROOT"
    cat >"$ROOT/firebird.conf" <<EOF
# Private test instance of Dorvask; written by scripts/fbserver.sh.
RemoteServicePort = $PORT
RemoteBindAddress = 127.0.0.1
RemoteAuxPort = 0
IpcName = dorvask_fbserver_$PORT
ServerMode = Super
GuardianOption = 0
SecurityDatabase = $SECURITY_DB
AuthServer = Srp
UserManager = Srp
UdfAccess = None
TempDirectories = $ROOT/tmp
EOF
    cp "$FB_LIB/plugins.conf" "$ROOT/plugins.conf"
    : >"$ROOT/databases.conf"
    ln -sf "$FB_LIB/firebird.msg" "$ROOT/firebird.msg"
    # The installed character set definitions load their library from the root folder. A
    # copy, not a link: the engine resolves links and then misses the module it loaded.
    rm -rf "$ROOT/intl"
    mkdir -p "$ROOT/intl"
    cp "$FB_LIB/intl/libfbintl.so" "$ROOT/intl/libfbintl.so"
}

new_password() {
    local pw
    pw=$(head -c 48 /dev/urandom | base64 | tr -dc 'A-Za-z0-9' | head -c 16)
    [[ ${#pw} -eq 16 ]] || { echo "fbserver: cannot make a password" >&2; exit 1; }
    printf '%s\n' "$pw"
}

# The security database is made as Debian's own installer makes one: an empty database that
# the shipped security script fills; then SYSDBA gets a known password through the embedded
# engine, which trusts the local user.
setup_security() {
    [[ -s "$SECURITY_DB" && -s "$PASSWORD_FILE" && -s "$PROBE_DB" ]] && return 0
    rm -f "$SECURITY_DB" "$PROBE_DB"
    local pw
    pw=$(new_password)
    echo "create database '$SECURITY_DB';" | private isql-fb -q
    private isql-fb -q -user SYSDBA -i "$SECURITY_SQL" "$SECURITY_DB"
    printf "create or alter user SYSDBA password '%s' using plugin Srp;\ncommit;\n" "$pw" |
        private isql-fb -q -user SYSDBA "$SECURITY_DB"
    echo "create database '$PROBE_DB';" | private isql-fb -q -user SYSDBA
    (umask 077 && printf '%s\n' "$pw" >"$PASSWORD_FILE")
}

password() { head -n 1 "$PASSWORD_FILE"; }

# True when the recorded process is still this instance's server; a process that merely
# got the same id after a reboot or a crash is left alone.
running() {
    [[ -f "$PID_FILE" ]] || return 1
    local pid
    pid=$(cat "$PID_FILE")
    [[ "$pid" =~ ^[0-9]+$ ]] || return 1
    { tr '\0' ' ' <"/proc/$pid/cmdline"; } 2>/dev/null | grep -qF -- "$FB_SERVER -e $ROOT "
}

# True when the server answers a real attachment through the network client.
accepts() {
    echo "select 1 from rdb\$database;" |
        env -u FIREBIRD -u FIREBIRD_LOCK -u FIREBIRD_TMP ISC_USER=SYSDBA ISC_PASSWORD="$(password)" \
            timeout 10 isql-fb -q "127.0.0.1/$PORT:$PROBE_DB" >/dev/null 2>&1
}

start() {
    if running && accepts; then
        return 0
    fi
    stop_server
    if [[ ! -x "$FB_SERVER" ]]; then
        echo "fbserver: $FB_SERVER is missing (run scripts/setup.sh)" >&2
        exit 1
    fi
    write_config
    setup_security
    # The server stays in the foreground; setsid gives it a session of its own, so the
    # caller's terminal and exit do not take it down. exec keeps $! the server's own id.
    (exec env FIREBIRD="$ROOT" FIREBIRD_LOCK="$ROOT/lock" FIREBIRD_TMP="$ROOT/tmp" \
        FIREBIRD_MSG="$ROOT" setsid "$FB_SERVER" -e "$ROOT" -el "$ROOT/lock" \
        -em "$ROOT" </dev/null >"$LOG_FILE" 2>&1) &
    echo $! >"$PID_FILE"
    for _ in $(seq 1 60); do
        if accepts; then
            echo "fbserver: private Firebird server on 127.0.0.1/$PORT (root $ROOT)"
            return 0
        fi
        # Only whether it died: its command line may still be the launcher's for a moment.
        if ! kill -0 "$(cat "$PID_FILE")" 2>/dev/null; then
            break
        fi
        sleep 0.5
    done
    echo "fbserver: the server did not start; its output:" >&2
    cat "$LOG_FILE" >&2 || true
    stop_server
    exit 1
}

stop_server() {
    [[ -f "$PID_FILE" ]] || return 0
    local pid
    pid=$(cat "$PID_FILE")
    if running; then
        kill -TERM "$pid" 2>/dev/null || true
        for _ in $(seq 1 40); do
            kill -0 "$pid" 2>/dev/null || break
            sleep 0.25
        done
        if running; then kill -KILL "$pid" 2>/dev/null || true; fi
    fi
    rm -f "$PID_FILE"
}

print_env() {
    if running && [[ -s "$PASSWORD_FILE" ]]; then
        echo "export DORVASK_TEST_SERVER=127.0.0.1/$PORT"
        echo "export DORVASK_TEST_SERVER_PASSWORD=$(password)"
    else
        echo "fbserver: not running; the server tests will skip" >&2
    fi
}

case "${1:-}" in
    start) start ;;
    stop) stop_server ;;
    env) print_env ;;
    *) usage ;;
esac
