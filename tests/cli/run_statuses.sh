#!/usr/bin/env bash
# Every photograph or folder that was named and is not on a page is named on standard error with
# its reason, and the run ends with 3; what stops a run before anything is written ends it with
# 1, a mistyped command with 2. Permissions are tried as an ordinary user (nobody, when the test
# runs as root).
# usage: run_statuses.sh QUORLEN_CLI DATA_DIR
source "$(dirname "$0")/common.sh"
photo="$data/formats/fixture.jpg"
chmod 755 "$scratch"
mkdir -p "$scratch/locked" "$scratch/open" "$scratch/empty" "$scratch/out"
cp "$photo" "$scratch/locked/inside.jpg"
cp "$photo" "$scratch/open/a.jpg"
echo "not a picture" > "$scratch/notes.txt"
head -c 300 "$photo" > "$scratch/cut.jpg"
big="$data/formats/big_1001x751.jpg"
head -c $(($(stat -c %s "$big") / 2)) "$big" > "$scratch/half.jpg"
mkfifo "$scratch/open/pipe.jpg"
chmod 000 "$scratch/locked"
chmod 777 "$scratch/out"

as_user=()
if [[ $(id -u) -eq 0 ]]; then
    as_user=(setpriv --reuid=nobody --regid=nogroup --clear-groups --)
fi

# exit status | arguments after "compose -o OUT" | a part of standard error
cases=(
    "3|$scratch/not-there.jpg $photo|$scratch/not-there.jpg: No such file or directory"
    "3|$scratch/notes.txt $photo|$scratch/notes.txt: not a photograph"
    "3|$scratch/locked $scratch/open|$scratch/locked: Permission denied"
    "3|$scratch/locked/inside.jpg $photo|$scratch/locked/inside.jpg: Permission denied"
    "3|$scratch/empty $photo|$scratch/empty: no photographs in this folder"
    "3|$scratch/cut.jpg $photo|$scratch/cut.jpg failed to load: "
    "3|$scratch/half.jpg $photo|$scratch/half.jpg is damaged: the picture ends early"
    "1|$scratch/locked|$scratch/locked: Permission denied"
    "1|--tile $scratch/not-there.png $photo|background picture \"$scratch/not-there.png\" cannot be used: No such file"
    "1|--tile $scratch/open $photo|background picture \"$scratch/open\" cannot be used: not a regular file"
    "1|--settings $scratch/open $photo|Cannot open file \"$scratch/open\". Is a directory"
    "1|--pages 2-1 $photo $photo $photo $photo $photo $photo $photo $photo $photo $photo $photo $photo $photo $photo $photo $photo|--pages 2-1: the first page is after the last"
    "3|$scratch/open/pipe.jpg $photo|$scratch/open/pipe.jpg: not a regular file"
    "0|$photo $scratch/open|$scratch/open/pipe.jpg: not a regular file, left out"
)
for row in "${cases[@]}"; do
    IFS='|' read -r expected args message <<<"$row"
    rm -f "$scratch/out/"*
    # shellcheck disable=SC2086  # the arguments are words
    "${as_user[@]}" "$cli" compose --quiet -o "$scratch/out/s.jpg" $args >"$scratch/stdout" 2>"$scratch/err"
    code=$?
    if [[ $code -ne $expected ]] || { [[ -n $message ]] && ! grep -qF -- "$message" "$scratch/err"; }; then
        echo "compose $args: exit $code (expected $expected, \"$message\"); standard error:" >&2
        cat "$scratch/err" >&2
        status=1
    fi
    if [[ $expected -eq 1 ]] && compgen -G "$scratch/out/*" >/dev/null; then
        echo "compose $args: wrote a file although it was refused" >&2
        status=1
    fi
done

# Output names that say what to do.
for row in "$scratch/out/|-o needs a file name with a picture extension" \
           "$scratch/out/sheet|-o needs a file name with a picture extension" \
           "$scratch/out/s.pdf --map|--map writes image maps beside picture pages"; do
    IFS='|' read -r out message <<<"$row"
    # shellcheck disable=SC2086
    "$cli" compose -o $out "$photo" >/dev/null 2>"$scratch/err"
    code=$?
    if [[ $code -ne 1 ]] || ! grep -qF -- "$message" "$scratch/err"; then
        echo "-o $out: exit $code; standard error:" >&2; cat "$scratch/err" >&2; status=1
    fi
done

# convert names a damaged photograph as compose does, with compose's status, and writes what
# its data gives; one that cannot be read writes nothing; a good one says nothing.
# exit status | input | the first line of standard error | whether the output is written
converts=(
    "3|$scratch/half.jpg|quorlen-cli: $scratch/half.jpg is damaged: the picture ends early|yes"
    "1|$scratch/cut.jpg|quorlen-cli: $scratch/cut.jpg|no"
    "0|$photo||yes"
)
for row in "${converts[@]}"; do
    IFS='|' read -r expected in message written <<<"$row"
    rm -f "$scratch/out/"*
    "$cli" convert "$in" "$scratch/out/c.png" >/dev/null 2>"$scratch/err"
    code=$?
    if [[ $code -ne $expected || "$(head -1 "$scratch/err")" != "$message" ]] ||
        [[ $written == yes && ! -s $scratch/out/c.png ]] ||
        [[ $written == no && -e $scratch/out/c.png ]]; then
        echo "convert $in: exit $code (expected $expected, \"$message\"); standard error:" >&2
        cat "$scratch/err" >&2
        status=1
    fi
done

# A mistyped command is named with the closest one.
"$cli" composs "$photo" >/dev/null 2>"$scratch/err"
code=$?
if [[ $code -ne 2 || $(wc -l <"$scratch/err") -ne 1 ]] ||
    ! grep -qF 'unknown command "composs"; did you mean "compose"?' "$scratch/err"; then
    echo "mistyped command: exit $code; standard error:" >&2; cat "$scratch/err" >&2; status=1
fi

# A run into its own folder leaves out its earlier pages and thumbnails, and says so once.
mkdir -p "$scratch/shoot"
for n in 3 1 10 2; do cp "$photo" "$scratch/shoot/IMG_$n.jpg"; done
"$cli" compose --quiet --map --label filename -o "$scratch/shoot/strip.jpg" "$scratch/shoot" >/dev/null 2>&1
cp "$scratch/shoot/strip-1.jpg" "$scratch/first.jpg"
"$cli" compose --quiet --map --label filename -o "$scratch/shoot/strip.jpg" "$scratch/shoot" >/dev/null 2>"$scratch/err"
code=$?
if [[ $code -ne 0 ]] || ! cmp -s "$scratch/first.jpg" "$scratch/shoot/strip-1.jpg" ||
    [[ $(grep -c "this run's own pages or thumbnails" "$scratch/err") -ne 1 ]]; then
    echo "a second run into the photographs' folder differs (exit $code):" >&2
    cat "$scratch/err" >&2
    status=1
fi
# A folder's photographs come in natural name order, whatever order the folder lists them in.
grep -o 'IMG_[0-9]*\.jpg' "$scratch/shoot/strip-1.html" | tr '\n' ' ' >"$scratch/order"
if [[ $(cat "$scratch/order") != "IMG_1.jpg IMG_2.jpg IMG_3.jpg IMG_10.jpg " ]]; then
    echo "folder order: $(cat "$scratch/order")" >&2
    status=1
fi
chmod 755 "$scratch/locked"
exit $status
