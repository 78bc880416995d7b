#!/usr/bin/env bash
# Runs every harness for SECONDS seconds (default 600), two at a time, each on a scratch copy of
# its seed corpus. Crashes land in build/fuzz/findings/<harness>/; turn each into a named file in
# tests/data/corrupt/ once it is fixed.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-600}
cmake --preset fuzz >/dev/null
cmake --build --preset fuzz
export QT_QPA_PLATFORM=offscreen
export LSAN_OPTIONS=suppressions=$PWD/fuzz/lsan.supp
run() {
    local harness=$1
    local work=build/fuzz/work/$harness findings=build/fuzz/findings/$harness
    mkdir -p "$work" "$findings"
    cp -n fuzz/corpus/"$harness"/* "$work"/ 2>/dev/null || true
    build/fuzz/fuzz/"$harness"_fuzz "$work" -max_total_time="$seconds" -timeout=10 \
        -rss_limit_mb=2560 -artifact_prefix="$findings"/ -print_final_stats=1 \
        > build/fuzz/"$harness".log 2>&1 || echo "$harness: finding, see build/fuzz/$harness.log"
    grep -E 'stat::number_of_executed_units|cov:' build/fuzz/"$harness".log | tail -2 | tr '\n' ' '
    echo " <- $harness"
}
# The harnesses are those fuzz/harnesses.txt lists, as the build makes them.
mapfile -t harnesses < <(awk '/^[^# \t]/ { print $1 }' fuzz/harnesses.txt)
for ((i = 0; i < ${#harnesses[@]}; i += 2)); do
    run "${harnesses[i]}" &
    if ((i + 1 < ${#harnesses[@]})); then run "${harnesses[i + 1]}" & fi
    wait
done
