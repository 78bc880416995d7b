#!/usr/bin/env bash
# In a team's shared folder (group-writable, setgid, not sticky), a page, image map, thumbnail,
# index or PDF name that another member made a link to a file of the user's is refused before
# the run writes anything, naming the reason, and that file is left as it was; the user's own
# link there is written through. Run as root and as nobody, each with a private folder of its
# own that the links lead into.
# usage: planted_links.sh QUORLEN_CLI DATA_DIR
source "$(dirname "$0")/common.sh"
if [[ $(id -u) -ne 0 ]]; then
    echo "links of another user can only be made as root" >&2
    exit 77
fi
photo="$data/formats/fixture.jpg"
other=65533
chmod 755 "$scratch"
planted="It is a link that another user may have planted in a shared folder"

# output | the name linked | who made the link | exit status | a part of standard error
cases=(
    "sheet.jpg|sheet-1.jpg|other|1|Cannot create file \"@/sheet-1.jpg\". $planted"
    "sheet.jpg --map|sheet-1.html|other|1|Cannot create file \"@/sheet-1.html\". $planted"
    "sheet.jpg --map|sheet-1.thumb.jpg|other|1|Cannot create file \"@/sheet-1.thumb.jpg\". $planted"
    "sheet.jpg --map|index.html|other|1|Cannot create file \"@/index.html\". $planted"
    "sheet.pdf|sheet.pdf|other|1|Cannot create file \"@/sheet.pdf\". $planted"
    "sheet.jpg|sheet-1.jpg|self|0|"
)
for runner in root nobody; do
    as_user=()
    [[ $runner == nobody ]] && as_user=(setpriv --reuid=nobody --regid=nogroup --clear-groups --)
    for row in "${cases[@]}"; do
        IFS='|' read -r output name owner expected message <<<"$row"
        shared=$scratch/shared
        home=$scratch/home
        rm -rf "$shared" "$home"
        mkdir -p "$shared" "$home"
        chown "$runner" "$home"
        chmod 700 "$home"
        chown root:nogroup "$shared"
        chmod 2775 "$shared"
        # The file the link leads to: a run's index for the index's name, as only a run's own
        # index is ever replaced; else a private file.
        if [[ $name == index.html ]]; then
            "${as_user[@]}" "$cli" compose --quiet --map -o "$home/old.jpg" "$photo" >/dev/null 2>&1
            victim=$home/index.html
        else
            victim=$home/private.txt
            echo "original" >"$victim"
            chown "$runner" "$victim"
        fi
        cp "$victim" "$scratch/before"
        ln -s "$victim" "$shared/$name"
        [[ $owner == other ]] && chown -h "$other:$other" "$shared/$name"
        # shellcheck disable=SC2086  # the output's options are words
        "${as_user[@]}" "$cli" compose --quiet -o "$shared/"$output "$photo" >/dev/null 2>"$scratch/err"
        code=$?
        message=${message//@/$shared}
        what="as $runner, $name linked by $owner (-o $output)"
        if [[ $code -ne $expected ]] || { [[ -n $message ]] && ! grep -qF -- "$message" "$scratch/err"; }; then
            echo "$what: exit $code (expected $expected, \"$message\"); standard error:" >&2
            cat "$scratch/err" >&2
            status=1
        fi
        [[ -L $shared/$name ]] || { echo "$what: the link was replaced" >&2; status=1; }
        if [[ $expected -ne 0 ]]; then
            cmp -s "$victim" "$scratch/before" || { echo "$what: the linked file changed" >&2; status=1; }
            if compgen -G "$shared/*" | grep -qvF "$shared/$name"; then
                echo "$what: wrote $(ls "$shared") although it was refused" >&2
                status=1
            fi
        elif [[ $(head -c 2 "$victim" | od -An -tx1 | tr -d ' ') != ffd8 ]]; then
            echo "$what: the user's own link was not written through" >&2
            status=1
        fi
    done
done
exit $status
