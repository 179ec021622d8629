#!/usr/bin/env bash
# Makes the read-me's pictures under docs/ from the real program: each is one run of the end-to-end driver's
# "shot" (the program opened on a file, keys typed, the main window saved), made small as a PNG.
#   tools/docs-shots.sh            all of them (the real sky's need ./run sky's files under build/sky)
# The share of pure red pixels (255, 0, 0: stars nearer than the focal distance) of each view is printed.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)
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

# shot NAME FILE [STEP...]: docs/NAME.png, 640 pixels wide
shot() {
    local name=$1 file=$2
    shift 2
    rm -f "$out/$name.bmp"
    wine "$driver" "$exe" shot "$file" "$(winepath -w "$out/$name.bmp")" "$@" >"$out/$name.log" 2>&1 || {
        cat "$out/$name.log"; exit 1; }
    python3 tools/red-share.py "$out/$name.bmp" "$name"
    convert "$out/$name.bmp" -resize 640x -strip -define png:compression-level=9 "docs/$name.png"
}

shot skyglass "$root/examples/bright-stars.Skyglass-KTBL" panel
shot keys-help "$root/examples/bright-stars.Skyglass-KTBL" F1
for scene in "The Sun's neighbourhood" "The night sky"; do
    file="$root/build/sky/$scene.Skyglass-KTBL"
    [ -f "$file" ] || { echo "missing $file: ./run sky makes it" >&2; exit 1; }
done
