# Shared by the command-line test scripts, sourced first with the scripts' own arguments
# (QUORLEN_CLI DATA_DIR): gives `cli`, `data`, a scratch folder removed at exit, and `status`.
set -uo pipefail
cli=$1
data=$2
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
export QT_QPA_PLATFORM=offscreen
status=0
export PYTHONDONTWRITEBYTECODE=1  # nothing written into the source tree
