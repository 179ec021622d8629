#!/usr/bin/env bash
# The build's program icon: 256 (PNG), 48, 32 and 16 pixels, each with transparency, and drawn again from its
# description a moment later it is the same file byte for byte.
#   make-icon_test.sh DESCRIPTION.mvg ICON
set -euo pipefail
description=$1
icon=$2
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
status=0

sizes=$(identify -format '%wx%h %m %[channels]\n' "$icon")
expected=$'256x256 PNG srgba\n48x48 ICO srgba\n32x32 ICO srgba\n16x16 ICO srgba'
if [ "$sizes" != "$expected" ]; then
    printf 'the icon holds\n%s\nexpected\n%s\n' "$sizes" "$expected" >&2
    status=1
fi

# A time stamp in the file would differ after a second.
sleep 1
"$(dirname "$0")/make-icon.sh" "$description" "$tmp/again.ico"
if ! cmp "$icon" "$tmp/again.ico"; then
    echo "the icon drawn again from the same description differs" >&2
    status=1
fi
exit $status
