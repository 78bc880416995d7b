#!/usr/bin/env bash
# quorlen-cli compose reads a camera's card one level deep unless --recursive is given, and then
# at any depth in path order, never through a link back up, never opening a FIFO, and leaving
# out the run's own pages written inside the tree.
# usage: recursive_folders.sh QUORLEN_CLI DATA_DIR
source "$(dirname "$0")/common.sh"
card="$scratch/card"
mkdir -p "$card/DCIM/100CANON" "$card/DCIM/101CANON" "$card/MISC" "$card/sheets"
cp "$data/formats/date-b.jpg" "$card/DCIM/100CANON/IMG_0002.JPG"
cp "$data/formats/date-a.jpg" "$card/DCIM/100CANON/IMG_0001.JPG"
cp "$data/formats/fixture.heic" "$card/DCIM/101CANON/IMG 0010 é.HEIC"
echo "notes" > "$card/MISC/notes.txt"
ln -s ../.. "$card/DCIM/100CANON/loop"
mkfifo "$card/DCIM/101CANON/pipe.jpg"
fail() {
    echo "$1" >&2
    status=1
}
order() { grep -o '<area [^>]*' "$1" | grep -o 'href="[^"]*"' | tr '\n' ' '; }

# One level deep: the card's top holds nothing, and says what its subfolders hold.
err=$("$cli" compose -o "$scratch/flat.jpg" "$card" 2>&1 >/dev/null)
code=$?
[ $code -eq 1 ] || fail "one level deep: exit $code"
expected="quorlen-cli: $card: no photographs in this folder; its subfolder holds 3 (--recursive takes them)"
[[ "$err" == "$expected"* ]] || fail "one level deep: $err"

for run in 1 2; do
    err=$("$cli" compose --recursive --map --columns 2 -o "$card/sheets/s.jpg" "$card" 2>&1 >/dev/null)
    code=$?
    [ $code -eq 0 ] || fail "recursive run $run: exit $code: $err"
    [[ "$err" == *"$card/DCIM/101CANON/pipe.jpg: not a regular file, left out"* ]] ||
        fail "recursive run $run, the FIFO: $err"
done
# The second run found the first's pages and thumbnails in the tree and left them out.
[[ "$err" == *"files left out that are this run's own pages or thumbnails"* ]] ||
    fail "own pages: $err"
links="$(order "$card/sheets/s-1.html")$(order "$card/sheets/s-2.html")"
want='href="../DCIM/100CANON/IMG_0001.JPG" href="../DCIM/100CANON/IMG_0002.JPG" href="../DCIM/101CANON/IMG%200010%20%C3%A9.HEIC" '
[ "$links" = "$want" ] || fail "recursive order: $links"
[ ! -e "$card/sheets/s-3.jpg" ] || fail "a third page: the loop or the pages were read"
exit $status
