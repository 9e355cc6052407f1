#!/usr/bin/env bash
# Starts and stops a private Firebird server on loopback for the tests.
set -euo pipefail
case "${1:-}" in
    start|stop|env) ;;
    *) echo "usage: $0 start|stop|env" >&2; exit 2 ;;
esac
