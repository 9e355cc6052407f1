#!/usr/bin/env bash
# The chaos run: migrations of a large generated source, killed at a random moment and run
# again, each cycle ending with verify finding every row equal.
#
#   scripts/chaos.sh [--cycles N] [--minutes M] [--rows N] [--seed S] [--work DIR]
#                    [--cli PATH] [--make-table PATH] [--no-server]
#
# Every cycle picks at random: the embedded engine or a server (a private instance of this
# run's own, never the shared test server), with or without --bulk, --jobs 1 or 2, and how
# the run ends: SIGKILL, SIGINT, SIGTERM, or (on the server) the server stopped under it,
# at a random moment of the run's length. Then the same migration runs again, whole, and
# verify must find every row of both tables equal. The run ends after N cycles or M minutes,
# whichever comes first, and prints its figures; its status is 0 only when every cycle
# ended equal and no run hung or ended in a way it must not.
set -euo pipefail

here="$(cd "$(dirname "$0")" && pwd)"
cli="$here/../build/asan/src/app/dorvask-cli"
make_table="$here/../build/asan/tools/dorvask-make-table"
cycles=0
minutes=10
rows=200000
seed=$$
work=""
use_server=1

usage() {
    sed -n '2,15p' "$0" | sed 's/^# \{0,1\}//'
    exit 2
}

while [[ $# -gt 0 ]]; do
    case "$1" in
        --cycles) cycles="$2"; shift 2 ;;
        --minutes) minutes="$2"; shift 2 ;;
        --rows) rows="$2"; shift 2 ;;
        --seed) seed="$2"; shift 2 ;;
        --work) work="$2"; shift 2 ;;
        --cli) cli="$2"; shift 2 ;;
        --make-table) make_table="$2"; shift 2 ;;
        --no-server) use_server=0; shift ;;
        -h | --help) usage ;;
        *) echo "chaos: unknown option $1" >&2; usage ;;
    esac
done
for n in "$cycles" "$minutes" "$rows" "$seed"; do
    [[ "$n" =~ ^[0-9]+$ ]] || { echo "chaos: '$n' is not a whole number" >&2; exit 2; }
done
[[ -x "$cli" ]] || { echo "chaos: no program at $cli (give --cli)" >&2; exit 2; }
cli="$(realpath "$cli")"
[[ -x "$make_table" ]] || { echo "chaos: no program at $make_table (give --make-table)" >&2; exit 2; }

# The sanitizer build's programs report as they do under ctest.
export ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=1:intercept_tls_get_addr=0}"
export UBSAN_OPTIONS="${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}"
export LSAN_OPTIONS="${LSAN_OPTIONS:-suppressions=$here/../tests/lsan.supp:print_suppressions=0}"

own_work=0
if [[ -z "$work" ]]; then
    work="$(mktemp -d /tmp/dorvask-chaos.XXXXXX)"
    own_work=1
fi
mkdir -p "$work"
work="$(cd "$work" && pwd)"
RANDOM=$seed

# This run's own server: a folder and a port of its own, so that stopping it never touches
# another server.
export DORVASK_FBSERVER_DIR="$work/fbserver"
export DORVASK_FBSERVER_PORT=$((3100 + $$ % 800))
server_up=0
pids=()

finish() {
    local pid
    for pid in "${pids[@]}"; do
        kill -KILL "$pid" 2>/dev/null || true
    done
    if [[ $server_up -eq 1 ]]; then
        "$here/fbserver.sh" stop >/dev/null 2>&1 || true
    fi
    if [[ $own_work -eq 1 ]]; then rm -rf "$work"; fi
}
trap finish EXIT

src="$work/src"
echo "chaos: writing $rows rows into BENCH.DB and $((rows / 4)) into SMALL.DB ($src)"
"$make_table" "$src" "$rows" BENCH.DB
"$make_table" "$src" $((rows / 4)) SMALL.DB

modes=(embedded)
if [[ $use_server -eq 1 ]]; then
    if "$here/fbserver.sh" start >"$work/fbserver.log" 2>&1; then
        server_up=1
        modes+=(server)
        printf '%s\n' "$(head -n 1 "$DORVASK_FBSERVER_DIR/sysdba.password")" >"$work/password"
        chmod 600 "$work/password"
    else
        echo "chaos: the private server did not start; embedded cycles only:" >&2
        cat "$work/fbserver.log" >&2
    fi
fi

# The database and working folder (description file, error files) of each mode.
database() {
    if [[ "$1" == server ]]; then
        echo "127.0.0.1/$DORVASK_FBSERVER_PORT:$work/server/d.fdb"
    else
        echo "$work/embedded/d.fdb"
    fi
}
login() {
    if [[ "$1" == server ]]; then echo "--password-file $work/password"; fi
}

# Starts a migration in the background in the mode's folder; its id in $started.
start_migrate() {
    local mode="$1"
    shift
    (cd "$work/$mode" && exec nice "$cli" migrate --source "$src" --database "$(database "$mode")" \
        $(login "$mode") --quiet "$@" >>"$work/$mode/migrate.log" 2>&1) &
    started=$!
    pids+=("$started")
}

# Waits up to $2 seconds for process $1; its status in $status, or "hung" (then it is killed).
await() {
    local pid="$1" limit=$(($2 * 10)) i=0
    while kill -0 "$pid" 2>/dev/null && [[ $i -lt $limit ]]; do
        sleep 0.1
        i=$((i + 1))
    done
    if kill -0 "$pid" 2>/dev/null; then
        kill -KILL "$pid" 2>/dev/null || true
        wait "$pid" 2>/dev/null || true
        status=hung
        return
    fi
    status=0
    wait "$pid" || status=$?
}

run_whole() {
    local mode="$1"
    shift
    start_migrate "$mode" "$@"
    await "$started" 900
}

verify_equal() {
    local mode="$1" out
    out="$work/$mode/verify.log"
    (cd "$work/$mode" && nice "$cli" verify --source "$src" --database "$(database "$mode")" \
        $(login "$mode") >"$out" 2>&1) && return 0
    return 1
}

declare -A length_ms kills
for mode in "${modes[@]}"; do
    mkdir -p "$work/$mode"
    begun=$(date +%s%N)
    run_whole "$mode" --create
    ms=$((($(date +%s%N) - begun) / 1000000))
    if [[ "$status" != 0 ]] || ! verify_equal "$mode"; then
        echo "chaos: the first whole migration ($mode) did not end equal (status $status):" >&2
        tail -n 20 "$work/$mode/migrate.log" "$work/$mode/verify.log" >&2 || true
        exit 1
    fi
    length_ms[$mode]=$ms
    echo "chaos: a whole migration ($mode) takes $((ms / 1000)).$((ms % 1000 / 100)) s"
done

combos=()
for kind in SIGKILL SIGINT SIGTERM server-stop; do
    for mode in "${modes[@]}"; do
        if [[ "$kind" != server-stop || "$mode" == server ]]; then combos+=("$mode:$kind"); fi
    done
done
combo_offset=$((RANDOM % ${#combos[@]}))
deadline=$(($(date +%s) + minutes * 60))
done_cycles=0 equal=0 failed=0 finished_first=0
for kind in SIGKILL SIGINT SIGTERM server-stop; do kills[$kind]=0; done
while [[ $(date +%s) -lt $deadline ]] && [[ $cycles -eq 0 || $done_cycles -lt $cycles ]]; do
    done_cycles=$((done_cycles + 1))
    # Every way to end a run comes in turn, so a short run meets each of them.
    combo=${combos[$(((done_cycles + combo_offset) % ${#combos[@]}))]}
    mode=${combo%%:*}
    kind=${combo#*:}
    options=()
    if ((RANDOM % 2)); then options+=(--bulk); fi
    if ((RANDOM % 2)); then options+=(--jobs 2); fi
    # A moment within the run's length, a little past it now and then: the length of this
    # kind of run as last measured (--bulk and --jobs 2 end sooner), else of a plain one.
    variant="$mode ${options[*]}"
    length=${length_ms[$variant]:-${length_ms[$mode]}}
    delay_ms=$(((RANDOM * 32768 + RANDOM) % (length * 11 / 10 + 1)))

    start_migrate "$mode" "${options[@]}"
    pid=$started
    sleep "$((delay_ms / 1000)).$(printf '%03d' $((delay_ms % 1000)))"
    ended=""
    if ! kill -0 "$pid" 2>/dev/null; then
        finished_first=$((finished_first + 1))
        ended="finished first"
    elif [[ "$kind" == server-stop ]]; then
        "$here/fbserver.sh" stop >/dev/null 2>&1
        kills[$kind]=$((${kills[$kind]} + 1))
    else
        kill -s "${kind#SIG}" "$pid" 2>/dev/null || true
        kills[$kind]=$((${kills[$kind]} + 1))
    fi
    # An interrupted run puts a fast load back before it ends: that is bounded too.
    await "$pid" 300
    stopped="$status"
    if [[ "$kind" == server-stop && -z "$ended" ]]; then
        "$here/fbserver.sh" start >>"$work/fbserver.log" 2>&1
    fi
    bad=""
    case "$kind:$stopped" in
        *:hung) bad="the interrupted run did not end" ;;
        SIGKILL:137 | SIGKILL:0) ;;
        SIGKILL:*) bad="status $stopped after SIGKILL" ;;
        # A signal that comes while the program is still starting, before it takes the
        # signals as its own, ends it the system's way; it had changed nothing yet.
        SIGINT:130 | SIGTERM:143) ;;
        *:0 | *:2) ;;
        *) bad="status $stopped after $kind" ;;
    esac
    if [[ -z "$bad" ]]; then
        begun=$(date +%s%N)
        run_whole "$mode" "${options[@]}"
        length_ms[$variant]=$((($(date +%s%N) - begun) / 1000000))
        if [[ "$status" != 0 ]]; then
            bad="the run after it ended with status $status"
        elif ! verify_equal "$mode"; then
            bad="verify did not find every row equal"
        fi
    fi
    summary="cycle $done_cycles: $mode ${options[*]:-plain}, $kind at ${delay_ms} ms${ended:+ ($ended)}: status $stopped"
    if [[ -z "$bad" ]]; then
        equal=$((equal + 1))
        echo "$summary; rerun 0; verify equal"
    else
        failed=$((failed + 1))
        echo "$summary; FAILED: $bad" >&2
        tail -n 30 "$work/$mode/migrate.log" "$work/$mode/verify.log" >&2 2>/dev/null || true
    fi
done

echo "chaos: $done_cycles cycles (seed $seed, $rows rows): SIGKILL ${kills[SIGKILL]}," \
    "SIGINT ${kills[SIGINT]}, SIGTERM ${kills[SIGTERM]}, server stopped ${kills[server-stop]}," \
    "finished before the kill $finished_first; $equal equal, $failed failed"
[[ $failed -eq 0 && $done_cycles -gt 0 ]]
