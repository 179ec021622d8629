#!/usr/bin/env bash
# Tries the shipped files as a new user would, under Wine on a fresh prefix of its own (build/dist-check):
#   check-dist.sh VERSION ZIP SETUP PROGRAMS.txt WINCTL   (PROGRAMS.txt: the file names of the shipped programs)
# The installer for the user alone: files, Start menu shortcut, association and uninstall entry in place; the
# shortcut starts the program and a constellation opens by its association; the silent uninstall removes all
# of it and keeps the constellations the user saved. The installer for everyone: the same in the machine's
# places, with the association a double-click uses, and an extension another program took over left alone.
# The zip: unpacked into a folder with a blank in its name, its program starts from there and opens an example.
set -uo pipefail
[ $# -eq 5 ] || { echo "usage: check-dist.sh VERSION ZIP SETUP PROGRAMS.txt WINCTL" >&2; exit 2; }
version=$1 zip_file=$2 setup_file=$3 winctl=$5
mapfile -t programs <"$4"
shipped=("${programs[@]}" README.txt LICENSE.txt THIRD-PARTY-NOTICES.txt examples/bright-stars.Skyglass-KTBL
    examples/bright-stars.txt)
root=$(cd "$(dirname "$0")/.." && pwd)
state="$root/build/dist-check"
export SKYGLASS_PRIVATE_DISPLAY=1 # no window of these checks on the caller's display

# shellcheck source=tools/wine-env.sh
. "$root/tools/wine-env.sh"
wine_shutdown "$state"
rm -rf "$state"
mkdir -p "$state"
wine_prepare "$state" || exit 1
trap 'wine_shutdown "$state"' EXIT

failures=0
check() {  # check WHAT COMMAND...: one line per check
    local what=$1
    shift
    if "$@"; then
        echo "ok   $what"
    else
        echo "FAIL $what"
        failures=$((failures + 1))
    fi
}
eventually() {  # eventually COMMAND...: true once COMMAND succeeds, within 30 s
    local _
    for _ in $(seq 1 150); do
        "$@" && return 0
        sleep 0.2
    done
    return 1
}
not() { ! "$@"; }
reg_value() {  # reg_value KEY [NAME]: the data of the value (the key's default without NAME)
    local args=(/ve)
    [ $# -gt 1 ] && args=(/v "$2")
    wine reg query "$1" "${args[@]}" 2>/dev/null | tr -d '\r' | sed -n 's/^ *[^ ].*REG_[A-Z_]* *//p' | head -1
}
has_key() { wine reg query "$1" >/dev/null 2>&1; }
is() { [ "$1" = "$2" ] || { echo "     got \"$1\", expected \"$2\""; return 1; }; }
title() { wine "$winctl" show SKYGLASS 2>/dev/null | tr -d '\r' | sed -n 's/^title "\(.*\)" rect.*/\1/p'; }
no_window() { ! wine "$winctl" show SKYGLASS >/dev/null 2>&1; }
shows_title() {  # shows_title TITLE: the main window appears with TITLE
    wine "$winctl" wait SKYGLASS 30000 && eventually title_is "$1"
}
title_is() { [ "$(title)" = "$1" ]; }
alive() { kill -0 "$1" 2>/dev/null; }
ends() {  # ends PID: the program closes when asked, and its process ends
    wine "$winctl" close SKYGLASS && eventually no_window && eventually not alive "$1" && wait "$1"
}
# Read through the system's own API (winctl), not from a tool's listing of the resources.
version_resource() {  # version_resource FILE: the file version (four numbers) and the product version it shows
    wine "$winctl" version "$(winepath -w "$1")" 2>/dev/null | tr -d '\r'
}
IFS=. read -r major minor patch _ <<<"$version"
expected_version="$major.${minor:-0}.${patch:-0}.0 $version"
user_dir="C:\\users\\$(id -un)"
unix() { winepath -u "$1" 2>/dev/null; }
uninstall_key='Software\Microsoft\Windows\CurrentVersion\Uninstall\VantorSkyglass'
example="$root/examples/bright-stars.Skyglass-KTBL"

echo "== the version in the shipped programs and the installer"
check "the installer shows version $version" is "$(version_resource "$setup_file")" "$expected_version"

# Explorer, the shortcut and the association (",0") show a program's first icon: it must be the program icon.
first_icon() { wine "$winctl" first-icon "$(winepath -w "$1")" 2>/dev/null | tr -d '\r'; }
unzip -p "$zip_file" "Vantor Skyglass $version/skyglass.exe" >"$state/skyglass.exe"
check "the program icon is skyglass.exe's first icon" is "$(first_icon "$state/skyglass.exe")" _1

echo "== installed for the current user (silent)"
check "the silent installer ends without error" timeout 120 wine "$setup_file" /S
inst_win="$user_dir\\AppData\\Local\\Programs\\Vantor Skyglass"
inst=$(unix "$inst_win")
shortcut_win="$user_dir\\AppData\\Roaming\\Microsoft\\Windows\\Start Menu\\Programs\\Vantor Skyglass.lnk"
for f in "${shipped[@]}" uninstall.exe; do
    check "$f is installed in the user's programs" test -f "$inst/$f"
done
for f in "${programs[@]}"; do
    check "$f shows version $version" is "$(version_resource "$inst/$f")" "$expected_version"
done
check "the Start menu shortcut is in the user's menu" test -f "$(unix "$shortcut_win")"
classes='HKCU\Software\Classes'
check ".Skyglass-KTBL belongs to the program" is "$(reg_value "$classes\\.Skyglass-KTBL")" VantorSkyglass.Constellation
check "the association opens skyglass.exe with the file" \
    is "$(reg_value "$classes\\VantorSkyglass.Constellation\\shell\\open\\command")" "\"$inst_win\\skyglass.exe\" \"%1\""
check "the association's icon is the program's" \
    is "$(reg_value "$classes\\VantorSkyglass.Constellation\\DefaultIcon")" "$inst_win\\skyglass.exe,0"
check "the uninstall entry names the folder" is "$(reg_value "HKCU\\$uninstall_key" InstallLocation)" "$inst_win"
check "nothing is written for everyone" not has_key 'HKLM\Software\Classes\.Skyglass-KTBL'

wine start /wait "$shortcut_win" &
program=$!
check "the shortcut starts the program" shows_title "Vantor Skyglass"
check "the program closes" ends $program

# A constellation the user keeps in their documents, and one saved beside the examples.
docs_win="$user_dir\\Documents\\My Sky.Skyglass-KTBL"
docs=$(unix "$docs_win")
mkdir -p "$(dirname "$docs")"
cp "$example" "$docs"
cp "$example" "$inst/examples/mine.Skyglass-KTBL"
# Opened as the shell opens a double-clicked file of a per-user association (Wine's shell reads the machine's
# classes only): the registered command with the file for %1.
command=$(reg_value "$classes\\VantorSkyglass.Constellation\\shell\\open\\command")
wine "$winctl" run "${command//%1/$docs_win}" &
program=$!
check "the association opens the constellation" shows_title "Vantor Skyglass - $docs_win"
check "the program closes" ends $program

check "the silent uninstaller starts" timeout 120 wine "$winctl" run "$(reg_value "HKCU\\$uninstall_key" QuietUninstallString)"
# The uninstaller runs on from a copy of itself: its entry goes last.
check "the uninstall entry goes" eventually not has_key "HKCU\\$uninstall_key"
for f in "${shipped[@]}" uninstall.exe; do
    check "$f is removed" not test -e "$inst/$f"
done
check "the shortcut is removed" not test -e "$(unix "$shortcut_win")"
check "the extension is no longer associated" not has_key "$classes\\.Skyglass-KTBL"
check "the program's file type is removed" not has_key "$classes\\VantorSkyglass.Constellation"
check "the user's constellation in their documents stays" cmp -s "$example" "$docs"
check "the user's constellation beside the examples stays" cmp -s "$example" "$inst/examples/mine.Skyglass-KTBL"

echo "== installed for everyone (silent, /AllUsers)"
check "the silent installer for everyone ends without error" timeout 120 wine "$setup_file" /S /AllUsers
all_win='C:\Program Files\Vantor Skyglass'
all=$(unix "$all_win")
all_shortcut=$(unix 'C:\ProgramData\Microsoft\Windows\Start Menu\Programs\Vantor Skyglass.lnk')
check "skyglass.exe is installed in Program Files" test -f "$all/skyglass.exe"
check "the Start menu shortcut is in everyone's menu" test -f "$all_shortcut"
check "the association is the machine's" \
    is "$(reg_value 'HKCR\VantorSkyglass.Constellation\shell\open\command')" "\"$all_win\\skyglass.exe\" \"%1\""
check "nothing is written for the user alone" not has_key "$classes\\.Skyglass-KTBL"
# A double-click: the shell finds the program through the file's extension.
wine start /wait "$docs_win" &
program=$!
check "opening the file by its type opens it in the program" shows_title "Vantor Skyglass - $docs_win"
check "the program closes" ends $program
# Another program takes the extension over: removing Skyglass must not take it away from that one.
wine reg add 'HKLM\Software\Classes\.Skyglass-KTBL' /ve /d OtherViewer.File /f >/dev/null 2>&1
check "the silent uninstaller for everyone starts" \
    timeout 120 wine "$winctl" run "$(reg_value "HKLM\\$uninstall_key" QuietUninstallString)"
check "the machine's uninstall entry goes" eventually not has_key "HKLM\\$uninstall_key"
check "the folder in Program Files is removed" not test -e "$all"
check "everyone's shortcut is removed" not test -e "$all_shortcut"
check "the program's file type is removed" not has_key 'HKLM\Software\Classes\VantorSkyglass.Constellation'
check "the other program keeps the extension" is "$(reg_value 'HKLM\Software\Classes\.Skyglass-KTBL')" OtherViewer.File

echo "== the portable zip, in a folder with a blank in its name"
portable="$state/Portable Sky"
mkdir -p "$portable"
check "the zip unpacks" unzip -q "$zip_file" -d "$portable"
folder="$portable/Vantor Skyglass $version"
check "the zip holds the programs, the examples, the read-me, the licence and the notices, and nothing else" is \
    "$(cd "$folder" && find . -type f -printf '%P\n' | LC_ALL=C sort | tr '\n' ' ')" \
    "$(printf '%s\n' "${shipped[@]}" | LC_ALL=C sort | tr '\n' ' ')"
before=$(cd "$folder" && find . | LC_ALL=C sort)
example_win="$(winepath -w "$folder")\\examples\\bright-stars.Skyglass-KTBL"
(cd "$folder" && exec wine skyglass.exe "$example_win") &
program=$!
check "the unpacked program starts from its folder and opens the example" shows_title "Vantor Skyglass - $example_win"
check "the program closes" ends $program
check "the program wrote nothing into its folder" is "$(cd "$folder" && find . | LC_ALL=C sort)" "$before"
make_out="$state/made.Skyglass-KTBL"
made=$(timeout 120 wine "$folder/make_constellation.exe" "$(winepath -w "$folder/examples/bright-stars.txt")" \
    "$(winepath -w "$make_out")" 2>&1 | tr -d '\r')
check "the unpacked make_constellation.exe makes a constellation of the catalogue's 62 stars" \
    is "${made%% stars written*}" 62
# Fixed-length records: the same stars take the example's size (the last bits of the places may differ).
check "it is as long as the example" is "$(stat -c %s "$make_out" 2>/dev/null)" "$(stat -c %s "$example")"
(cd "$folder" && exec wine skyglass.exe "$(winepath -w "$make_out")") &
program=$!
check "the program opens it" shows_title "Vantor Skyglass - $(winepath -w "$make_out")"
check "the program closes" ends $program

echo
if [ $failures -eq 0 ]; then
    echo "package: all checks passed"
else
    echo "package: $failures checks failed"
fi
[ $failures -eq 0 ]
