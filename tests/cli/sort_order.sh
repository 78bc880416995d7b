#!/usr/bin/env bash
# quorlen-cli compose --sort date composes a folder in the order its photographs were taken,
# whatever their names; --reverse turns the run round.
# usage: sort_order.sh QUORLEN_CLI DATA_DIR
source "$(dirname "$0")/common.sh"
mkdir "$scratch/shoot"
# Names out of shooting order: c was taken first, then b, then a.
cp "$data/formats/date-a.jpg" "$scratch/shoot/1.jpg"
cp "$data/formats/date-b.jpg" "$scratch/shoot/2.jpg"
cp "$data/formats/date-c.jpg" "$scratch/shoot/3.jpg"
order() { grep -o '<area [^>]*' "$1" | grep -o 'href="[^"]*"' | tr '\n' ' '; }
"$cli" compose --map --sort date -o "$scratch/taken.png" "$scratch/shoot" > /dev/null || status=1
[ "$(order "$scratch/taken-1.html")" = 'href="shoot/3.jpg" href="shoot/2.jpg" href="shoot/1.jpg" ' ] || {
    echo "by date taken: $(order "$scratch/taken-1.html")" >&2
    status=1
}
"$cli" compose --map --sort name --reverse -o "$scratch/names.png" "$scratch/shoot" > /dev/null ||
    status=1
[ "$(order "$scratch/names-1.html")" = 'href="shoot/3.jpg" href="shoot/2.jpg" href="shoot/1.jpg" ' ] || {
    echo "by name, reversed: $(order "$scratch/names-1.html")" >&2
    status=1
}
exit $status
