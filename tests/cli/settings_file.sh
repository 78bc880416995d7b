#!/usr/bin/env bash
# quorlen-cli compose --settings FILE composes exactly as the same settings given as options, and
# the options given beside the file win.
# usage: settings_file.sh QUORLEN_CLI DATA_DIR
source "$(dirname "$0")/common.sh"
photos=("$data/formats/fixture.jpg" "$data/formats/orientation-6.jpg" "$data/formats/fixture.webp")

cat > "$scratch/weekly.quorlen" <<'PRESET'
[Quorlen]
# written by hand, as a user may
page=a4-portrait
columns=3
spacer=9
label=filename
border=raised
add-caption=yes
caption=Weekly
page-number=yes
filter=Lanczos3
background=$00FFEEDD
no-such-setting=1
PRESET

"$cli" compose -o "$scratch/options.png" --page a4-portrait --columns 3 --spacer 9 \
    --label filename --border raised --caption Weekly --page-number --filter Lanczos3 \
    --background '$00FFEEDD' "${photos[@]}" > /dev/null || status=1
"$cli" compose -o "$scratch/preset.png" --settings "$scratch/weekly.quorlen" "${photos[@]}" \
    > /dev/null 2> "$scratch/err" || status=1
cmp -s "$scratch/options-1.png" "$scratch/preset-1.png" || {
    echo "the preset page differs from the options page" >&2
    status=1
}
grep -q 'unknown setting "no-such-setting"' "$scratch/err" || {
    echo "no warning for the unknown setting" >&2
    status=1
}

"$cli" compose -o "$scratch/four.png" --page a4-portrait --columns 4 --spacer 9 \
    --label filename --border raised --caption Weekly --page-number --filter Lanczos3 \
    --background '$00FFEEDD' "${photos[@]}" > /dev/null || status=1
"$cli" compose -o "$scratch/override.png" --columns 4 --settings "$scratch/weekly.quorlen" \
    "${photos[@]}" > /dev/null 2>&1 || status=1
cmp -s "$scratch/four-1.png" "$scratch/override-1.png" || {
    echo "an option beside the preset did not win" >&2
    status=1
}

printf '[Quorlen]\nborder=wavy\n' > "$scratch/bad.quorlen"
out=$("$cli" compose -o "$scratch/bad.png" --settings "$scratch/bad.quorlen" "${photos[@]}" 2>&1)
if [[ $? -ne 1 || "$out" != "quorlen-cli: \"$scratch/bad.quorlen\", line 2: border takes none, raised, sunken or plain, not \"wavy\"" ]]; then
    echo "a bad value was not named: $out" >&2
    status=1
fi
exit $status
