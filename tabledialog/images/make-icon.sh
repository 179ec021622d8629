#!/usr/bin/env bash
# Draws one of the structure dialogs' icons with ImageMagick and writes it as a Windows icon holding the sizes
# that 96 and 144 DPI displays ask for (16, 24, 32 and 48 pixels). Every icon is drawn on a 256-pixel canvas from
# the shapes below and scaled down, so the pictures are edited here, never as binary files.
#   make-icon.sh NAME OUTPUT.ico        NAME: Product, problem or deleted
set -euo pipefail
name=$1
out=$2
tmp="${out}.png"
case "$name" in
Product)
    # A table: a white sheet with a blue header row and grid lines, and a darker frame.
    convert -size 256x256 xc:none \
        -fill '#FFFFFF' -stroke '#2F5F9A' -strokewidth 12 -draw "roundrectangle 18,34 238,222 18,18" \
        -fill '#3F7CC6' -stroke none -draw "roundrectangle 24,40 232,92 12,12" -draw "rectangle 24,70 232,92" \
        -stroke '#2F5F9A' -strokewidth 10 \
        -draw "line 24,92 232,92" -draw "line 24,135 232,135" -draw "line 24,178 232,178" \
        -draw "line 98,92 98,216" \
        -stroke '#9DB8DA' -strokewidth 8 -draw "line 116,113 210,113" -draw "line 116,156 190,156" \
        -draw "line 116,199 200,199" -draw "line 44,113 80,113" -draw "line 44,156 80,156" -draw "line 44,199 80,199" \
        "$tmp"
    ;;
problem)
    # The warning sign: a yellow triangle with a black exclamation mark.
    convert -size 256x256 xc:none \
        -fill '#F7C325' -stroke '#9A6B00' -strokewidth 14 -draw "stroke-linejoin round polygon 128,22 240,226 16,226" \
        -fill '#202020' -stroke none -draw "roundrectangle 112,82 144,170 14,14" -draw "circle 128,198 128,216" \
        "$tmp"
    ;;
deleted)
    # Gone: a red disc with a white cross.
    convert -size 256x256 xc:none \
        -fill '#D83B2E' -stroke '#8E1C14' -strokewidth 12 -draw "circle 128,128 128,14" \
        -stroke '#FFFFFF' -strokewidth 30 -draw "stroke-linecap round line 84,84 172,172" \
        -draw "stroke-linecap round line 172,84 84,172" \
        "$tmp"
    ;;
*)
    echo "unknown icon $name" >&2
    exit 1
    ;;
esac
# Each size scaled from the large drawing; no time stamps or comments, so equal inputs give equal files.
convert "$tmp" \( -clone 0 -resize 48x48 \) \( -clone 0 -resize 32x32 \) \( -clone 0 -resize 24x24 \) \
    \( -clone 0 -resize 16x16 \) -delete 0 -strip "$out"
rm -f "$tmp"
