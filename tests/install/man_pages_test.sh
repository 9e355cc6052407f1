#!/usr/bin/env bash
# Every command dorvask-cli --help lists and every option any --help prints must be in the
# man page, so the two cannot drift apart.
# Usage: man_pages_test.sh MAN_DIR DORVASK_CLI [DORVASK]
set -euo pipefail
man_dir=$1 cli=$2 gui=${3:-}
failed=0

# The page's text with roff's escaped hyphens made plain.
page_text() { sed -e 's/\\-/-/g' "$1"; }

# Checks that each --option in the help text appears in the page.
check_options() {
    local page=$1 help=$2 what=$3 text option
    text=$(page_text "$page")
    for option in $(grep -o -- '--[a-z][a-z-]*' <<<"$help" | sort -u); do
        if ! grep -q -- "$option\\b" <<<"$text"; then
            echo "$(basename "$page"): $what option $option is missing"
            failed=1
        fi
    done
}

cli_page="$man_dir/dorvask-cli.1"
check_options "$cli_page" "$("$cli" --help)" "dorvask-cli"
commands=$("$cli" --help | sed -n '/^Commands:/,/^$/p' | awk 'NF > 1 {print $1}')
[[ -n "$commands" ]] || { echo "no commands in dorvask-cli --help"; exit 1; }
for command in $commands; do
    if ! grep -qx "\.B $command" <<<"$(page_text "$cli_page")"; then
        echo "dorvask-cli.1: command $command has no entry"
        failed=1
    fi
    check_options "$cli_page" "$("$cli" "$command" --help)" "dorvask-cli $command"
done

if [[ -n "$gui" ]]; then
    check_options "$man_dir/dorvask.1" "$("$gui" --help)" "dorvask"
fi

if ((failed)); then exit 1; fi
echo "man pages name every command and option of --help"
