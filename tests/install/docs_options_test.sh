#!/usr/bin/env bash
# Every --option the README and docs/*.md quote must be one a program of ours takes: listed
# by the --help of dorvask-cli, of one of its commands or of dorvask, or parsed by a tool,
# benchmark or script of the checkout; or one of the few cmake options the build steps show.
# So a renamed or removed option cannot live on in the documents.
# Usage: docs_options_test.sh SOURCE_DIR DORVASK_CLI [DORVASK]
set -euo pipefail
source_dir=$1 cli=$2 gui=${3:-}

known=$("$cli" --help)
for command in $("$cli" --help | sed -n '/^Commands:/,/^$/p' | awk 'NF > 1 {print $1}'); do
    known+=$'\n'$("$cli" "$command" --help)
done
if [[ -n "$gui" ]]; then
    known+=$'\n'$("$gui" --help)
fi
# The options the tools, benchmarks and scripts compare their arguments with.
known+=$'\n'$(grep -rhoE -- '"--[a-z][a-z0-9-]*"' "$source_dir/tools" "$source_dir/bench" \
    "$source_dir/scripts" || true)
known+=$'\n'"cmake: --preset --build --target --install --prefix"
known_options=$(grep -oE -- '--[a-z][a-z0-9-]*' <<<"$known" | sort -u)

failed=0
for doc in "$source_dir/README.md" "$source_dir"/docs/*.md; do
    for option in $(grep -oE -- '--[a-z][a-z0-9-]*' "$doc" | sort -u); do
        if ! grep -qx -- "$option" <<<"$known_options"; then
            echo "${doc#"$source_dir"/}: $option is no option of any program here"
            failed=1
        fi
    done
done
if ((failed)); then exit 1; fi
echo "every option the documents quote is one a program takes"
