#!/usr/bin/env bash
# Makes the portable zip and the installer of one version from the built programs:
#   make-dist.sh DIST_DIR VERSION ICON STRIP STAGE_DIR PROGRAM.exe...
# The zip holds one folder with the programs, the example constellations, a read-me, the licence and the
# notices of the libraries linked into the programs; the installer (NSIS) installs the same files.
set -euo pipefail
[ $# -ge 6 ] || { echo "usage: make-dist.sh DIST_DIR VERSION ICON STRIP STAGE_DIR PROGRAM.exe..." >&2; exit 2; }
dist=$1 version=$2 icon=$3 strip=$4 stage=$5
shift 5
here=$(cd "$(dirname "$0")" && pwd)
source_dir=$(dirname "$here")
folder="Vantor Skyglass $version"
zip_file="$dist/skyglass-$version-portable.zip"
setup_file="$dist/skyglass-$version-setup.exe"

rm -rf "$stage"
files="$stage/$folder"
mkdir -p "$files/examples" "$dist"
for program in "$@"; do
    "$strip" -o "$files/$(basename "$program")" "$program"
done
cp "$source_dir"/examples/*.Skyglass-KTBL "$source_dir/examples/bright-stars.txt" "$files/examples/"
# Text files with Windows line ends, for every editor there.
crlf() { sed -e 's/\r$//' -e 's/$/\r/' "$1" >"$2"; }
# The read-me's lines marked [NAME.exe] describe a program: kept for the programs that ship.
keep=(-e "s/@VERSION@/$version/g")
for program in "$@"; do
    name=$(basename "$program")
    keep+=(-e "s/^\[${name//./\\.}\]//")
done
sed "${keep[@]}" -e '/^\[[^]]*\.exe\]/d' "$here/README.txt.in" >"$stage/README.txt"
crlf "$stage/README.txt" "$files/README.txt"
crlf "$source_dir/LICENSE" "$files/LICENSE.txt"
crlf "$here/THIRD-PARTY-NOTICES.txt" "$files/THIRD-PARTY-NOTICES.txt"
rm -f "$stage/README.txt"
# The same time on every file: the zip does not change with the time of the build.
find "$files" -exec touch -h -d '2026-01-01 00:00:00 UTC' {} +

rm -f "$zip_file"
(cd "$stage" && LC_ALL=C find "$folder" | LC_ALL=C sort | TZ=UTC zip -q -X -D -@ "$zip_file")

# The installer names every file it installs, so that its uninstaller removes exactly those and nothing the
# user put beside them.
install="$stage/install.nsh" uninstall="$stage/uninstall.nsh"
: >"$install"
: >"$uninstall"
while read -r d; do
    echo "CreateDirectory \"\$INSTDIR\\${d//\//\\}\"" >>"$install"
done < <(cd "$files" && LC_ALL=C find . -mindepth 1 -type d -printf '%P\n' | LC_ALL=C sort)
while read -r f; do
    echo "File \"/oname=\$INSTDIR\\${f//\//\\}\" \"$files/$f\"" >>"$install"
    echo "Delete \"\$INSTDIR\\${f//\//\\}\"" >>"$uninstall"
done < <(cd "$files" && LC_ALL=C find . -type f -printf '%P\n' | LC_ALL=C sort)
while read -r d; do
    echo "RMDir \"\$INSTDIR\\${d//\//\\}\"" >>"$uninstall"
done < <(cd "$files" && LC_ALL=C find . -mindepth 1 -type d -printf '%P\n' | LC_ALL=C sort -r)
# The version resource of the installer has four numbers.
IFS=. read -r major minor patch tweak <<<"$version"
version4="$major.${minor:-0}.${patch:-0}.${tweak:-0}"
rm -f "$setup_file"
makensis -V2 -INPUTCHARSET UTF8 -DVERSION="$version" -DVERSION4="$version4" -DINSTALL_LIST="$install" -DUNINSTALL_LIST="$uninstall" -DICON="$icon" \
    -DLICENSE_FILE="$files/LICENSE.txt" -DOUTFILE="$setup_file" "$here/skyglass.nsi"
echo "$zip_file"
echo "$setup_file"
