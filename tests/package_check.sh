#!/usr/bin/env bash
# Builds the Debian package of a build folder and checks it as Debian and a desktop see it:
# lintian reports no error and no warning, and installing it beside an image viewer keeps the
# viewer the program that opens each photograph type both offer, while Quorlen is offered too.
# usage: package_check.sh BUILD_DIR DESKTOP_ID VIEWERS
# VIEWERS lists a viewer's desktop entry name and the types it offers on each line.
set -euo pipefail
build=$1
desktop_id=$2
viewers=$3
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
status=0
fail() {
    echo "package check: $*" >&2
    status=1
}

cpack -G DEB --config "$build/CPackConfig.cmake" -B "$scratch/out" >/dev/null
debs=("$scratch"/out/*.deb)
[ ${#debs[@]} -eq 1 ] && [ -f "${debs[0]}" ] || {
    echo "package check: cpack made no single package: ${debs[*]}" >&2
    exit 1
}
deb=${debs[0]}

# Errors and warnings fail; informational tags do not (Debian's own packages carry several).
if ! lintian --fail-on none --no-tag-display-limit "$deb" >"$scratch/lintian" 2>&1; then
    fail "lintian did not run: $(cat "$scratch/lintian")"
elif grep -q '^[EW]:' "$scratch/lintian"; then
    fail "lintian:"$'\n'"$(grep '^[EW]:' "$scratch/lintian")"
fi

# Only the desktop caches decide what opens a file: the package writes no preference of its own
# and runs no script at installation that could.
dpkg-deb -x "$deb" "$scratch/root"
dpkg-deb -e "$deb" "$scratch/control"
for script in preinst postinst prerm postrm; do
    [ ! -e "$scratch/control/$script" ] || fail "the package runs a $script script"
done
apps=$scratch/root/usr/share/applications
entry=$apps/$desktop_id.desktop
[ -f "$entry" ] || {
    echo "package check: no desktop entry $desktop_id.desktop in the package" >&2
    exit 1
}
ours=$(sed -n 's/^MimeType=//p' "$entry" | tr ';' ' ')

# A desktop as xdg-mime and GLib see it, with the package's programs installed and nothing of
# this machine's or its user's but the MIME database (GLib ignores an entry whose TryExec
# program is missing).
desktop() {
    local share=$1
    shift
    env -i PATH="$scratch/root/usr/bin:$PATH" HOME="$scratch/home" XDG_CURRENT_DESKTOP=X-Generic \
        XDG_DATA_HOME="$scratch/home/share" XDG_CONFIG_HOME="$scratch/home/config" \
        XDG_CONFIG_DIRS="$scratch/etc" XDG_DATA_DIRS="$share:$scratch/mime" "$@"
}
mkdir -p "$scratch/mime"
ln -s /usr/share/mime "$scratch/mime/mime"

# The name a desktop gives a type (files are given the name an alias stands for), and what
# opens a file of that type, as xdg-mime and GLib tell.
canonical() {
    awk -v type="$1" '$1 == type { print $2; found = 1 } END { if (!found) print type }' \
        /usr/share/mime/aliases
}
opener() {
    local share=$1 type=$2 by_xdg by_gio
    by_xdg=$(desktop "$share" xdg-mime query default "$type")
    by_gio=$(desktop "$share" gio mime "$type" | sed -n '1s/^Default application for .*: //p')
    echo "${by_xdg:--} ${by_gio:--}"
}

# Quorlen alone: every type it lists reaches "Open with".
mkdir -p "$scratch/alone/applications"
cp -r "$apps"/. "$scratch/alone/applications/"
update-desktop-database "$scratch/alone/applications"
for type in $ours; do
    offered=$(desktop "$scratch/alone" gio mime "$type")
    grep -qx "[[:space:]]*$desktop_id.desktop" <<<"$offered" ||
        fail "$type does not offer $desktop_id.desktop"
done

# Each viewer alone, then with the package installed beside it: whatever opened a photograph
# before still opens it. One viewer at a time, so that every viewer's name meets ours.
while read -r viewer types; do
    case $viewer in '' | '#'*) continue ;; esac
    share=$scratch/$viewer
    mkdir -p "$share/applications"
    printf '[Desktop Entry]\nType=Application\nName=%s\nExec=true %%F\nMimeType=%s\n' \
        "$viewer" "$types" >"$share/applications/$viewer.desktop"
    update-desktop-database "$share/applications"
    # What the viewer offers, and those types' own names where it gives an alias.
    queried=$(for type in ${types//;/ }; do
        echo "$type"
        canonical "$type"
    done | sort -u)
    declare -A before=()
    for type in $queried; do
        before[$type]=$(opener "$share" "$type")
    done
    # The viewer must be found for what it declares, or the comparison below proves nothing.
    for type in ${types//;/ }; do
        [ "${before[$type]}" = "$viewer.desktop $viewer.desktop" ] ||
            fail "alone, $viewer does not open $type: ${before[$type]}"
    done
    cp -r "$apps"/. "$share/applications/"
    update-desktop-database "$share/applications"
    for type in $queried; do
        after=$(opener "$share" "$type")
        read -r xdg_before gio_before <<<"${before[$type]}"
        read -r xdg_after gio_after <<<"$after"
        if { [ "$xdg_before" != - ] && [ "$xdg_after" != "$xdg_before" ]; } ||
            { [ "$gio_before" != - ] && [ "$gio_after" != "$gio_before" ]; }; then
            fail "beside $viewer, $type opened with $xdg_before (xdg-mime), $gio_before (GLib);" \
                "now with $xdg_after, $gio_after"
        fi
    done
    unset before
done <"$viewers"
exit $status
