#!/usr/bin/env bash
# pikomiru.exe carries what Windows shows of a program (read with icoutils, no Wine needed): its first
# icon group IDI_ICON1 holds the program's icon at 16, 24, 32, 48, 64 and 256 pixels, pixel for pixel
# the PNGs of data/icons; version information in Japanese with the version --version prints; and a
# manifest with per-monitor DPI awareness, long paths and Windows 10/11 as supported.
set -euo pipefail
: "${PIKOMIRU_BIN_DIR:?}" "${PIKOMIRU_SOURCE_DIR:?}" "${PIKOMIRU_VERSION:?}"
exe=$PIKOMIRU_BIN_DIR/pikomiru.exe
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "resources FAIL: $*" >&2; exit 1; }
for tool in wrestool icotool compare; do
    command -v "$tool" > /dev/null || fail "needs $tool (icoutils, imagemagick: scripts/install-deps installs them)"
done

wrestool -l "$exe" > "$work/list"
first_group=$(grep -m1 'type=group_icon' "$work/list" || true)
[[ $first_group == *"--name='IDI_ICON1'"* ]] || fail "the first icon group is not IDI_ICON1: $(cat "$work/list")"
grep -q 'type=version' "$work/list" || fail "no version information: $(cat "$work/list")"
grep -q -- '--type=24 --name=1 ' "$work/list" || fail "no manifest (type 24, id 1): $(cat "$work/list")"

wrestool -x -t14 -n IDI_ICON1 "$exe" > "$work/pikomiru.ico"
icotool -l "$work/pikomiru.ico" | sed -E 's/.*--width=([0-9]+) --height=([0-9]+).*/\1x\2/' | tr '\n' ' ' > "$work/sizes"
[ "$(cat "$work/sizes")" = "16x16 24x24 32x32 48x48 64x64 256x256 " ] || fail "the icon's sizes are $(cat "$work/sizes")"
mkdir -p "$work/icons"
icotool -x -o "$work/icons" "$work/pikomiru.ico"
for size in 16 24 32 48 64 256; do
    extracted=$(ls "$work/icons/"*"_${size}x${size}x32.png")
    differing=$(compare -metric AE "$extracted" "$PIKOMIRU_SOURCE_DIR/data/icons/hicolor/${size}x${size}/apps/pikomiru.png" null: 2>&1 || true)
    [ "$differing" = 0 ] || fail "the ${size}-pixel icon differs from data/icons in $differing pixels"
done

# The version resource's strings are UTF-16, each key after its lengths and its type (1, text).
wrestool -x --raw -t16 "$exe" | iconv -f UTF-16LE -t UTF-8 2>/dev/null | tr '\0' '\n' | sed '/^$/d' > "$work/version"
value() { grep -a -A1 "$(printf '\001')$1\$" "$work/version" | sed -n 2p; }
[ "$(value ProductName)" = ピコミル ] || fail "ProductName is '$(value ProductName)'"
[ "$(value FileVersion)" = "$PIKOMIRU_VERSION" ] || fail "FileVersion is '$(value FileVersion)', not $PIKOMIRU_VERSION"
[ "$(value ProductVersion)" = "$PIKOMIRU_VERSION" ] || fail "ProductVersion is '$(value ProductVersion)'"
[ "$(value OriginalFilename)" = pikomiru.exe ] || fail "OriginalFilename is '$(value OriginalFilename)'"
for key in FileDescription CompanyName LegalCopyright; do
    [ -n "$(value "$key")" ] || fail "no $key: $(cat "$work/version")"
done

wrestool -x --raw -t24 -n1 "$exe" > "$work/manifest.xml"
for setting in '<dpiAwareness[^>]*>PerMonitorV2</dpiAwareness>' '<dpiAware[^>]*>true/pm</dpiAware>' \
    '<longPathAware[^>]*>true</longPathAware>' '<supportedOS Id="\{8e0f7a12-bfb3-4fe8-b9a5-48fd50a15a9a\}"/>' \
    "version=\"$PIKOMIRU_VERSION.0\""; do
    grep -Eq "$setting" "$work/manifest.xml" || fail "the manifest lacks $setting: $(cat "$work/manifest.xml")"
done
! grep -q activeCodePage "$work/manifest.xml" || fail "the manifest sets activeCodePage"
echo "resources: icon, version information and manifest"
