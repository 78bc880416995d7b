#!/usr/bin/env bash
# Installs the build into a scratch prefix and checks what a desktop and a packager read: the
# desktop entry, the AppStream metadata, the icon at every size, the manual pages, the
# completion, the copyright file and changelog, and the version the programs print; and that
# the installed programs find the modules that read the heavy formats.
# usage: install_check.sh BUILD_DIR VERSION APP_ID DESKTOP_ID
set -euo pipefail
build=$1
version=$2
id=$3
desktop_id=$4
# Beside the build folder rather than under /tmp, as modules are never loaded from below a
# folder that others may write to; not inside it, where the programs would take the build's.
prefix=$(mktemp -d -p "$(dirname "$(realpath "$build")")" install-check.XXXXXX)
trap 'rm -rf "$prefix"' EXIT
status=0
fail() {
    echo "install check: $*" >&2
    status=1
}

cmake --install "$build" --prefix "$prefix" >/dev/null

entry=$prefix/share/applications/$desktop_id.desktop
desktop-file-validate "$entry" || fail "desktop entry"
grep -q '^Exec=quorlen %F$' "$entry" || fail "Exec line"
grep -q '^MimeType=.*image/heif;.*image/x-adobe-dng;' "$entry" || fail "photograph types"
# With the network checks on: every address the metadata gives must be reachable, so it gives
# none that the project cannot keep.
out=$(appstreamcli validate "$prefix/share/metainfo/$id.metainfo.xml" 2>&1) ||
    fail "AppStream metadata: $out"
[ -s "$prefix/share/icons/hicolor/scalable/apps/$id.svg" ] || fail "scalable icon"
for size in 16 32 48 64 128 256; do
    png="$prefix/share/icons/hicolor/${size}x${size}/apps/$id.png"
    if ! file "$png" | grep -q "PNG image data, $size x $size"; then
        fail "icon at $size px"
    fi
done
for page in quorlen quorlen-cli quorlen-brand; do
    out=$(man --warnings -E UTF-8 -l -Tutf8 "$prefix/share/man/man1/$page.1.gz" 2>&1 >/dev/null)
    [ -z "$out" ] || fail "manual page $page: $out"
done
doc=$prefix/share/doc/quorlen
grep -q '^Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/$' \
    "$doc/copyright" || fail "copyright file"
[ "$(dpkg-parsechangelog -l "$doc/changelog.gz" -S Version)" = "$version" ] ||
    fail "the changelog's newest entry is not version $version"
bash -n "$prefix/share/bash-completion/completions/quorlen-cli" || fail "completion"
for program in quorlen quorlen-cli quorlen-brand; do
    printed=$(QT_QPA_PLATFORM=offscreen "$prefix/bin/$program" --version)
    [ "$printed" = "$program $version" ] || fail "$program --version printed \"$printed\""
done

# The installed programs load the modules the heavy formats need from the installation, and a
# missing one is named.
formats=$(dirname "$0")/data/formats
cli=$prefix/bin/quorlen-cli
for photo in fixture.heic fixture.avif fixture.jxl fixture.dng fixture-565.bmp; do
    out=$(QT_QPA_PLATFORM=offscreen "$cli" convert "$formats/$photo" "$prefix/out.png" 2>&1) ||
        fail "the installed quorlen-cli cannot read $photo: $out"
done
sidecar=$prefix/rated.jpg
cp "$formats/date-a.jpg" "$sidecar"
cat >"$prefix/rated.jpg.xmp" <<'XMP'
<x:xmpmeta xmlns:x="adobe:ns:meta/"><rdf:RDF xmlns:rdf="http://www.w3.org/1999/02/22-rdf-syntax-ns#">
<rdf:Description xmlns:xmp="http://ns.adobe.com/xap/1.0/" xmp:Rating="4"/></rdf:RDF></x:xmpmeta>
XMP
out=$(QT_QPA_PLATFORM=offscreen "$cli" compose --quiet --min-rating 4 -o "$prefix/sheet.pdf" \
    "$sidecar" "$formats/date-b.jpg" 2>&1) || fail "the installed quorlen-cli cannot compose a PDF of the picks: $out"
[ "$(head -c 5 "$prefix/sheet.pdf" 2>/dev/null)" = "%PDF-" ] || fail "no PDF written"
# The installed programs find the presets installed with them.
[ -s "$prefix/share/quorlen/presets/film-35mm-a4.conf" ] || fail "no shipped presets"
QT_QPA_PLATFORM=offscreen "$cli" compose --help | grep -q 'film-120-6x6-a4' ||
    fail "the installed quorlen-cli --help lists no shipped preset"
out=$(cd "$prefix" && QT_QPA_PLATFORM=offscreen "$cli" compose --quiet --settings film-35mm-a4 \
    -o "$prefix/index.png" "$formats/date-a.jpg" 2>&1) ||
    fail "the installed quorlen-cli cannot compose with a shipped preset: $out"
modules=$(find "$prefix" -name 'libquorlen-heif.so' -printf '%h')
[ -n "$modules" ] || fail "no module folder in the installation"
# A module in a folder others may write (as under a copy of the program in a shared folder) is
# code they could have put there: it is refused, and the message names the folder.
chmod o+w "$(dirname "$modules")"
out=$(QT_QPA_PLATFORM=offscreen "$cli" convert "$formats/fixture.heic" "$prefix/out.png" 2>&1) &&
    fail "a HEIF file was read with a module from a folder others may change"
case $out in
*"libquorlen-heif.so, which is not loaded from $modules: others may write to $(dirname "$modules") (mode 0757)."*) ;;
*) fail "a module others may change was reported as: $out" ;;
esac
chmod o-w "$(dirname "$modules")"
mv "$modules/libquorlen-heif.so" "$prefix/away.so"
out=$(QT_QPA_PLATFORM=offscreen "$cli" convert "$formats/fixture.heic" "$prefix/out.png" 2>&1) &&
    fail "a HEIF file was read without its module"
case $out in
*"Reading HEIF and AVIF files needs the program's module libquorlen-heif.so, which is not installed. It is looked for in $modules"*"Install the quorlen package again"*) ;;
*) fail "a missing module was reported as: $out" ;;
esac
# Without the metadata module the photographs are still placed, their recorded fields empty.
mv "$modules/libquorlen-camera.so" "$prefix/away-camera.so"
out=$(QT_QPA_PLATFORM=offscreen "$cli" compose --quiet --label template \
    --label-template '{stem} {camera}' -o "$prefix/labels.jpg" "$formats/date-a.jpg" 2>&1) ||
    fail "a sheet with recorded fields failed without their module: $out"
case $out in
*"needs the program's module libquorlen-camera.so, which is not installed."*) ;;
*) fail "the missing metadata module went unsaid: $out" ;;
esac
exit $status
