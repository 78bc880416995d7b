#!/usr/bin/env bash
# A run replaces only an index.html that a run wrote. Anything else of that name (a gallery
# page, a link to one, a folder, a pipe) is left as it is, the run's index goes to
# OUT-index.html with one line saying so, and every map links to the index really written; when
# OUT-index.html is someone else's too, the run writes nothing.
# usage: index_owner.sh QUORLEN_CLI DATA_DIR
source "$(dirname "$0")/common.sh"
photo="$data/formats/fixture.jpg"
gallery='<!DOCTYPE html><title>Client gallery</title>'

# Composes two pages with maps into FOLDER as strip.jpg; the exit status is in `code`.
run() {
    timeout 120 "$cli" compose --quiet --map --size 40x40 --columns 1 -o "$1/strip.jpg" \
        "$photo" "$photo" >/dev/null 2>"$scratch/err"
    code=$?
}
fail() {
    echo "$case: $*; exit $code, standard error:" >&2
    cat "$scratch/err" >&2
    status=1
}
# Every map of the run in FOLDER links to INDEX (a name in the folder) and to no other.
maps_link_to() {
    local folder=$1 index=$2 page
    for page in 1 2; do
        grep -q "<a href=\"$index\">index</a>" "$folder/strip-$page.html" ||
            fail "strip-$page.html does not link to $index"
        [[ $index == index.html ]] || ! grep -q 'href="index.html"' "$folder/strip-$page.html" ||
            fail "strip-$page.html links to index.html"
    done
}

# case | how index.html is made in the folder beforehand
foreign=(
    "gallery page|printf '%s' \"\$gallery\" >\"\$dir/index.html\""
    "link to a gallery page|printf '%s' \"\$gallery\" >\"\$dir/gallery.html\"; ln -s gallery.html \"\$dir/index.html\""
    "dangling link|ln -s nowhere.html \"\$dir/index.html\""
    "folder|mkdir \"\$dir/index.html\""
    "pipe|mkfifo \"\$dir/index.html\""
    "unreadable page|printf '%s' \"\$gallery\" >\"\$dir/index.html\"; chmod 0 \"\$dir/index.html\""
)
for row in "${foreign[@]}"; do
    case=${row%%|*}
    dir="$scratch/$case"
    mkdir -p "$dir"
    eval "${row#*|}"
    before=$(stat -c '%i %s %y %F' "$dir/index.html")
    [[ -f $dir/index.html && ! -L $dir/index.html ]] && cp -p "$dir/index.html" "$scratch/kept"
    for attempt in first second; do  # the second run replaces its own strip-index.html
        run "$dir"
        [[ $code -eq 0 ]] || fail "$attempt run failed"
        [[ $(wc -l <"$scratch/err") -eq 1 ]] &&
            grep -qF "quorlen-cli: $dir/index.html is not a run's index and is left alone; the run's index is $dir/strip-index.html" "$scratch/err" ||
            fail "$attempt run: not one line naming both indexes"
    done
    [[ "$(stat -c '%i %s %y %F' "$dir/index.html")" == "$before" ]] || fail "index.html was touched"
    [[ ! -f $dir/index.html || -L $dir/index.html ]] || cmp -s "$dir/index.html" "$scratch/kept" ||
        fail "index.html was changed"
    [[ $case != link* ]] || [[ "$(cat "$dir/gallery.html")" == "$gallery" ]] ||
        fail "the linked gallery page was changed"
    grep -q '<meta name="generator" content="Quorlen">' "$dir/strip-index.html" ||
        fail "no strip-index.html of the run's"
    grep -q 'href="strip-1.html"' "$dir/strip-index.html" || fail "strip-index.html shows no sheet"
    maps_link_to "$dir" strip-index.html
done

# An index.html a run wrote is replaced, without a word, and the maps link to it.
case="own index"
dir="$scratch/own"
mkdir -p "$dir"
run "$dir"
cp "$dir/index.html" "$scratch/first"
printf '<!-- edited -->\r\n' >>"$dir/index.html"
run "$dir"
[[ $code -eq 0 && ! -s $scratch/err ]] || fail "second run"
cmp -s "$dir/index.html" "$scratch/first" || fail "index.html was not replaced"
[[ ! -e $dir/strip-index.html ]] || fail "strip-index.html written"
maps_link_to "$dir" index.html

# Neither name free: nothing is written, and both are named.
case="both taken"
dir="$scratch/both"
mkdir -p "$dir"
printf '%s' "$gallery" >"$dir/index.html"
printf '%s' "$gallery" >"$dir/strip-index.html"
run "$dir"
[[ $code -eq 1 ]] && grep -qF "$dir/index.html and $dir/strip-index.html are not a run's index" "$scratch/err" ||
    fail "not refused"
[[ "$(ls "$dir")" == $'index.html\nstrip-index.html' && "$(cat "$dir/index.html" "$dir/strip-index.html")" == "$gallery$gallery" ]] ||
    fail "files written or changed: $(ls "$dir")"
exit $status
