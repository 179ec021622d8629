#!/usr/bin/env bash
# Resident memory of skyglass.exe per loaded star, under Wine: the program's VmRSS once it has settled with a
# synthetic constellation of N stars open (default 1,000,000), minus its VmRSS with no file, over N; medians of 5
# of each, beside the 24 bytes of a star's three doubles. Run by hand: tools/bench/resident_memory.sh [N]
set -uo pipefail
cd "$(dirname "$0")/../.." || exit 1
root=$(pwd)
stars=${1:-1000000}

tools/install-deps.sh >/dev/null || exit 1
cmake --preset native >/dev/null && cmake --build --preset native -j8 --target make_constellation >/dev/null || exit 1
cmake --preset win32 >/dev/null && cmake --build --preset win32 -j8 --target skyglass winctl >/dev/null || exit 1
mkdir -p build/bench
file="$root/build/bench/synthetic-$stars.Skyglass-KTBL"
[ -f "$file" ] || build/native/examples/make_constellation --synthetic "$stars" "$file" >/dev/null || exit 1

# shellcheck source=tools/wine-env.sh
. tools/wine-env.sh
state="$root/build/win32/bench"
unset DISPLAY # a private display: the program's windows stay off the user's screen
wine_prepare "$state" || exit 1
trap 'wine_shutdown "$state"' EXIT
exe="$root/build/win32/app/skyglass.exe"
winctl="$root/build/win32/tools/winctl.exe"

# The settled VmRSS in KiB of the program started with the given arguments: six equal readings half a second apart.
settled_rss() {
    wine "$exe" "$@" </dev/null >/dev/null 2>&1 &
    local launcher=$! pid="" p rss=0 last=0 same=0
    wine "$winctl" wait SKYGLASS 60000 >/dev/null 2>&1 || { echo "the main window did not appear" >&2; return 1; }
    for p in $(pgrep -f 'skyglass.exe'); do # this tree's program only: other trees may run theirs
        tr '\0' ' ' <"/proc/$p/cmdline" 2>/dev/null | grep -qF "$exe" && grep -q VmRSS "/proc/$p/status" && pid=$p
    done
    [ -n "$pid" ] || { echo "no process of $exe" >&2; return 1; }
    for _ in $(seq 1 240); do
        rss=$(awk '/VmRSS/ {print $2}' "/proc/$pid/status" 2>/dev/null || echo 0)
        if [ "$rss" = "$last" ]; then same=$((same + 1)); else same=0; fi
        last=$rss
        [ $same -ge 6 ] && break
        sleep 0.5
    done
    wine "$winctl" close SKYGLASS >/dev/null 2>&1 || true
    for _ in $(seq 1 50); do
        kill -0 $launcher 2>/dev/null || break
        sleep 0.2
    done
    kill -0 $launcher 2>/dev/null && wineserver -k 2>/dev/null
    wait $launcher 2>/dev/null
    echo "$rss"
}

median() { sort -n | sed -n 3p; }

windows_file=$(winepath -w "$file" 2>/dev/null)
empty=$(for _ in 1 2 3 4 5; do settled_rss || exit 1; done | median)
loaded=$(for _ in 1 2 3 4 5; do settled_rss "$windows_file" || exit 1; done | median)
[ -n "$empty" ] && [ -n "$loaded" ] || exit 1
awk -v e="$empty" -v l="$loaded" -v n="$stars" 'BEGIN {
    printf "skyglass.exe resident: %d KiB without a file, %d KiB with %d stars: %.1f bytes a star " \
           "(three doubles are 24; target <= 64)\n", e, l, n, (l - e) * 1024 / n }'
