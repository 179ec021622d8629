#!/usr/bin/env bash
# Makes the read-me's pictures under docs/ from the real program, each from one run of the end-to-end driver:
# "shot" opens the program on a file, types keys and saves the main window; "keys-help" saves the F1 help.
#   tools/docs-shots.sh      (the real sky's pictures need ./run sky to have made build/sky first)
# For each view it prints the share of pure red pixels (255, 0, 0: the stars nearer than the focal distance).
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)
sky="$root/build/sky"
for scene in "The Sun's neighbourhood" "The night sky"; do
    [ -f "$sky/$scene.Skyglass-KTBL" ] || { echo "missing $sky/$scene.Skyglass-KTBL: ./run sky makes it" >&2; exit 1; }
done
mkdir -p build
cmake --preset win32 >build/docs-shots-configure.log 2>&1 || { cat build/docs-shots-configure.log; exit 1; }
cmake --build --preset win32 --target skyglass e2e_driver >build/docs-shots-build.log 2>&1 || {
    cat build/docs-shots-build.log; exit 1; }
# shellcheck source=tools/wine-env.sh
. tools/wine-env.sh
wine_prepare "$root/build/win32"
out="$root/build/docs-shots"
mkdir -p "$out" docs
exe="$root/build/win32/app/skyglass.exe"
driver="$root/build/win32/tools/e2e_driver.exe"
example="$root/examples/bright-stars.Skyglass-KTBL"

# shot NAME GEOMETRY FILE [STEP...]: docs/NAME.png, the window scaled to GEOMETRY ("640x") or, for single-pixel
# stars that scaling would blur away, cut to it at full size ("480x360+270+180" from the view's top left).
shot() {
    local name=$1 geometry=$2 file=$3
    shift 3
    rm -f "$out/$name.bmp"
    wine "$driver" "$exe" shot "$file" "$(winepath -w "$out/$name.bmp")" "$@" >"$out/$name.log" 2>&1 || {
        cat "$out/$name.log"; exit 1; }
    local view
    view=$(sed -n 's/.*, the view \([0-9x+]*\) in it.*/\1/p' "$out/$name.log")
    python3 tools/red-share.py "$out/$name.bmp" "$name" "$view"
    if [[ $geometry == *+* ]]; then
        local size=${geometry%%+*} at=${geometry#*+} dx dy
        dx=$(( ${at%%+*} + $(echo "$view" | cut -d+ -f2) ))
        dy=$(( ${at#*+} + $(echo "$view" | cut -d+ -f3) ))
        convert "$out/$name.bmp" -crop "$size+$dx+$dy" +repage -strip "docs/$name.png"
    else
        convert "$out/$name.bmp" -resize "$geometry" -strip "docs/$name.png"
    fi
}

shot skyglass 640x "$example" panel
rm -f "$out/keys-help.bmp"
SKYGLASS_SHOTS="$(winepath -w "$out")" wine "$driver" "$exe" keys-help "$example" >"$out/keys-help.log" 2>&1 || {
    cat "$out/keys-help.log"; exit 1; }
convert "$out/keys-help.bmp" -strip docs/keys-help.png
shot neighbourhood 640x "$sky/The Sun's neighbourhood.Skyglass-KTBL"
shot night-sky-orion 480x360+272+180 "$sky/The night sky.Skyglass-KTBL" Ctrl+Alt+Up*10 Ctrl+Alt+F5
shot night-sky-north 1024x720+0+0 "$sky/The night sky.Skyglass-KTBL" Ctrl+Alt+Up*10 Ctrl+Alt+F5 Shift+Up*25
ls -l docs/*.png
