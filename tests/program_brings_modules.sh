#!/usr/bin/env bash
# Building one program alone, from a clean build folder, builds every module it may load: the
# window as ./run.sh builds it, then the command line and the branding tool each with the
# modules taken away again. The scratch build has the flags of the build that runs the test.
# usage: program_brings_modules.sh SOURCE_DIR BUILD_TYPE SANITIZE CXX_COMPILER MODULE_FILE...
set -uo pipefail
source_dir=$1
build_type=$2
sanitize=$3
compiler=$4
shift 4
modules=("$@")
build=$(mktemp -d)
trap 'rm -rf "$build"' EXIT
status=0

cmake -S "$source_dir" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE="$build_type" \
    -DQUORLEN_SANITIZE="$sanitize" -DCMAKE_CXX_COMPILER="$compiler" -DQUORLEN_BUILD_TESTS=OFF \
    -DQUORLEN_BUILD_BENCH=OFF >"$build/configure.log" 2>&1 ||
    { cat "$build/configure.log" >&2; exit 1; }

jobs=$(nproc 2>/dev/null || echo 2)
for program in quorlen quorlen-cli quorlen-brand; do
    rm -f "$build/modules/"*
    if ! cmake --build "$build" -j "$jobs" --target "$program" >"$build/build.log" 2>&1; then
        echo "building $program alone failed:" >&2
        tail -40 "$build/build.log" >&2
        status=1
        continue
    fi
    for module in "${modules[@]}"; do
        [ -s "$build/modules/$module" ] ||
            { echo "building $program alone leaves out modules/$module" >&2; status=1; }
    done
done
exit $status
