#!/usr/bin/env bash
# By hand, under a virtual X server: two running copies of the window exchange file names
# through the clipboard. The first takes a file manager's list (two photographs and a folder),
# selects all and copies; the second pastes. Leaves a screenshot of both windows.
#   tests/clipboard_x11.sh PHOTO_FOLDER [OUT.png]
set -euo pipefail
cd "$(dirname "$0")/.."
folder=$(realpath "$1")
out=${2:-build/clipboard.png}
./scripts/setup-deps.sh --bench
command -v xdotool >/dev/null && command -v xclip >/dev/null || {
    echo "needs xdotool and xclip (apt-get install xdotool xclip)" >&2
    exit 1
}
cmake --preset release >/dev/null
cmake --build --preset release --target quorlen
photos=("$folder"/*.jpg)
xvfb-run --auto-servernum --server-args="-screen 0 1280x1300x24" bash -s <<SCRIPT
export QT_QPA_PLATFORM=xcb
./build/release/src/app/quorlen & a=\$!
sleep 3
xdotool windowmove \$(xdotool search --sync --pid \$a | tail -1) 0 0
./build/release/src/app/quorlen & b=\$!
sleep 3
xdotool windowmove \$(xdotool search --sync --pid \$b | tail -1) 0 620
sleep 1
printf 'file://%s\r\nfile://%s\r\nfile://%s/\r\n' "${photos[0]}" "${photos[1]}" "$folder" |
    xclip -selection clipboard -t text/uri-list
xdotool mousemove 100 200 click 1 sleep 0.3 key ctrl+v sleep 0.5 key ctrl+a sleep 0.3 key ctrl+c
sleep 0.5
xclip -selection clipboard -o -t TARGETS | grep -q Tarnwick && echo "clipboard holds Tarnwick"
xdotool mousemove 100 820 click 1 sleep 0.3 key ctrl+v sleep 0.8
import -window root "$out"
kill \$a \$b
SCRIPT
echo "$out"
