"""Shared by the command-line test scripts' Python parts: check() reports a failure and goes
on; finish() exits with the status of all the checks."""
import sys

_failed = False


def check(ok, message):
    global _failed
    if not ok:
        print(message, file=sys.stderr)
        _failed = True


def finish():
    sys.exit(1 if _failed else 0)
