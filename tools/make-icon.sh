#!/usr/bin/env bash
# Draws an icon file from a vector description: tools/make-icon.sh DESCRIPTION.mvg OUT.ico
# The description is drawn once at 256 pixels (stored as PNG) and scaled down to 48, 32 and 16 (stored as
# bitmaps). The same description gives the same bytes: no time stamps or other chunks that change per run.
set -euo pipefail
[ $# -eq 2 ] || { echo "usage: make-icon.sh DESCRIPTION.mvg OUT.ico" >&2; exit 2; }
description=$1
out=$2
mkdir -p "$(dirname "$out")"
# Written beside the target and then moved, so that an interrupted run never leaves half an icon behind.
tmp="$out.tmp.$$"
trap 'rm -f "$tmp"' EXIT
convert -size 256x256 -background none "mvg:$description" -depth 8 \
    \( -clone 0 -resize 48x48 \) \( -clone 0 -resize 32x32 \) \( -clone 0 -resize 16x16 \) \
    -define png:exclude-chunks=date,time "ico:$tmp"
mv -f "$tmp" "$out"
