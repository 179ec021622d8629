#!/usr/bin/env bash
# Draws an icon file from a vector description: tools/make-icon.sh ICOFILE DESCRIPTION.mvg OUT.ico
# ImageMagick draws the description once at 256 pixels and scales it down to 48, 32 and 16, as raw RGBA (no
# file format of its own, so nothing of its version but the pixels); the project's icofile stores them: 256 as
# PNG, the others as bitmaps. The same description gives the same bytes.
set -euo pipefail
[ $# -eq 3 ] || { echo "usage: make-icon.sh ICOFILE DESCRIPTION.mvg OUT.ico" >&2; exit 2; }
icofile=$1
description=$2
out=$3
mkdir -p "$(dirname "$out")"
frames=$(mktemp -d)
trap 'rm -rf "$frames"' EXIT
convert -size 256x256 -background none "mvg:$description" -depth 8 -write "rgba:$frames/256.rgba" \
    \( -clone 0 -resize 48x48 -write "rgba:$frames/48.rgba" \) \
    \( -clone 0 -resize 32x32 -write "rgba:$frames/32.rgba" \) \
    \( -clone 0 -resize 16x16 -write "rgba:$frames/16.rgba" \) null:
"$icofile" write "$out" rgba:256x256:"$frames/256.rgba" rgba:48x48:"$frames/48.rgba" \
    rgba:32x32:"$frames/32.rgba" rgba:16x16:"$frames/16.rgba"
