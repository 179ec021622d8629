#!/usr/bin/env bash
# Pictures of the structure sheet and its dialogs at 96 and 144 DPI: builds the Windows target, runs
# tabledesign_shots under Wine in a private prefix per DPI (the test prefix stays at 96) and writes PNG files to
# build/win32/tabledesign-shots/DPI/.
set -euo pipefail
cd "$(dirname "$0")/../.."
root=$(pwd)
cmake --build --preset win32 -j8 --target tabledesign_shots >/dev/null
. tools/wine-env.sh
for dpi in 96 144; do
    out="$root/build/win32/tabledesign-shots/$dpi"
    rm -rf "$out" && mkdir -p "$out"
    wine_prepare "$root/build/win32/shots-$dpi"
    wine reg add 'HKCU\Control Panel\Desktop' /v LogPixels /t REG_DWORD /d "$dpi" /f >/dev/null 2>&1
    # Without a window manager Wine draws the frames and captions itself only for unmanaged windows.
    wine reg add 'HKCU\Software\Wine\X11 Driver' /v Managed /t REG_SZ /d N /f >/dev/null 2>&1
    wine "$root/build/win32/tools/tabledesign_shots.exe" "$(winepath -w "$out")"
    for bmp in "$out"/*.bmp; do
        convert "$bmp" "${bmp%.bmp}.png" && rm -f "$bmp"
    done
    wine_shutdown "$root/build/win32/shots-$dpi"
    echo "$out"
done
