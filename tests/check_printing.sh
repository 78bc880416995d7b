#!/usr/bin/env bash
# Fails when a program's code writes to its standard output or error other than through
# printText (raster/terminaltext.h), which escapes what a terminal would act on: a name or a
# file's text printed any other way could retitle the terminal or forge a line.
set -euo pipefail
cd "$(dirname "$0")/../src"
pattern='(^|[^a-zA-Z0-9_])(printf|fprintf|vfprintf|puts|fputs|putchar|fputc|putc|fwrite|perror)[[:space:]]*\(|std::(cout|cerr|clog)|(^|[^a-zA-Z0-9_])q(Debug|Info|Warning|Critical)[[:space:]]*\(|write\((STDOUT|STDERR)_FILENO'
if grep -rnE "$pattern" cli app desktop; then
    echo "the lines above print without printText (raster/terminaltext.h)" >&2
    exit 1
fi
