#!/usr/bin/env bash
# The build's program icon: 256 (PNG), 48, 32 and 16 pixels, each with transparency, and drawn again from its
# description a moment later it is the same file byte for byte.
#   make-icon_test.sh ICOFILE DESCRIPTION.mvg ICON
set -euo pipefail
icofile=$1
description=$2
icon=$3
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
status=0

"$icofile" check "$icon" 256x256 48x48 32x32 16x16 || status=1

# A time stamp in the file would differ after a second.
sleep 1
"$(dirname "$0")/make-icon.sh" "$icofile" "$description" "$tmp/again.ico"
if ! cmp "$icon" "$tmp/again.ico"; then
    echo "the icon drawn again from the same description differs" >&2
    status=1
fi
exit $status
