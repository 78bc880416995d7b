#!/usr/bin/env bash
# Runs quorlen-cli and passes only when it refuses with exit status 1 and exactly the message
# given on standard error: a sanitizer's finding (which ends the program with status 1 too, or
# aborts it) never passes for a refusal.
# usage: expect_refusal.sh QUORLEN_CLI MESSAGE ARGUMENT...
cli=$1
expected=$2
shift 2
export QT_QPA_PLATFORM=offscreen
err=$("$cli" "$@" 2>&1 >/dev/null)
code=$?
if [[ $code -ne 1 || "$err" != "$expected" ]]; then
    echo "exit $code, standard error:" >&2
    echo "$err" >&2
    exit 1
fi
