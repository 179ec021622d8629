#!/usr/bin/env bash
# ktbl beside Debian's sqlite3 shell on the same CSV rows (a 16-character text, a scrambled integer, two reals;
# indexes on the integer and on the text): import with two indexes (SQLite: indexes made after the import and
# before it), check against PRAGMA integrity_check, dump in index order against SELECT ... ORDER BY; medians of 3,
# output written to a file, and the ratios. Under Wine (--wine) ktbl.exe runs instead of the native program.
# Run by hand: tools/bench/ktbl_vs_sqlite.sh [--wine] [ROWS...]   (default 100000 1000000)
set -uo pipefail
cd "$(dirname "$0")/../.." || exit 1
root=$(pwd)
wine=0
if [ "${1:-}" = "--wine" ]; then
    wine=1
    shift
fi
sizes=("$@")
[ ${#sizes[@]} -gt 0 ] || sizes=(100000 1000000)

if [ $wine = 1 ]; then
    cmake --preset win32 >/dev/null && cmake --build --preset win32 -j8 --target ktbl >/dev/null || exit 1
    # shellcheck source=tools/wine-env.sh
    . tools/wine-env.sh
    wine_prepare "$root/build/win32" || exit 1
    ktbl=(wine "$root/build/win32/tools/ktbl/ktbl.exe")
else
    cmake --preset native >/dev/null && cmake --build --preset native -j8 --target ktbl >/dev/null || exit 1
    ktbl=("$root/build/native/tools/ktbl/ktbl")
fi
sqlite=$(command -v sqlite3 || true)
work=$(mktemp -d "${TMPDIR:-/tmp}/ktbl-vs-sqlite.XXXXXX")
trap 'rm -rf "$work"' EXIT
# The programs name their files relative to the work folder: a Windows program under Wine takes no Unix path.
cd "$work" || exit 1

now() { date +%s.%N; }
# Seconds one run of the command takes, its output to a file (Wine writes to a device far slower); fails with
# the command.
timed() {
    local s e
    s=$(now)
    "$@" >out 2>&1 || { cat out >&2; return 1; }
    e=$(now)
    echo "$e - $s" | bc
}
median3() { sort -n | sed -n 2p; }
ratio() { echo "scale=2; $1 / $2" | bc; }

for rows in "${sizes[@]}"; do
    csv="rows$rows.csv"
    awk -v n="$rows" 'BEGIN {
        srand(7); print "Name,Num,X,Y"
        for (i = 0; i < n; i++) {
            name = ""; for (k = 0; k < 10; k++) name = name sprintf("%c", 97 + int(rand() * 26))
            printf "%s,%d,%.6f,%.4f\n", name, (i * 2654435761) % n, rand(), rand() * 100
        }
    }' >"$csv"
    make_table() {
        rm -f t.tbl t.KX
        "${ktbl[@]}" create t.tbl --field Name:text:16 --field Num:integer --field X:number --field Y:number \
            --index ByNum:Num --index ByName:Name >/dev/null 2>&1
    }
    import=$(for _ in 1 2 3; do
        make_table
        timed "${ktbl[@]}" import t.tbl "$csv" || exit 1
    done | median3)
    "${ktbl[@]}" check t.tbl | grep -q '^ok' || { echo "the table made is not sound" >&2; exit 1; }
    check=$(for _ in 1 2 3; do timed "${ktbl[@]}" check t.tbl; done | median3)
    dump=$(for _ in 1 2 3; do timed "${ktbl[@]}" dump --index ByNum t.tbl; done | median3)
    echo "rows: $rows"
    printf "  ktbl import, two indexes:  %8.3f s\n" "$import"
    printf "  ktbl check:                %8.3f s\n" "$check"
    printf "  ktbl dump --index ByNum:   %8.3f s\n" "$dump"
    [ -n "$sqlite" ] || { echo "  (sqlite3 not installed: no anchor)"; continue; }
    schema="CREATE TABLE t(Name TEXT, Num INTEGER, X REAL, Y REAL);"
    indexes="CREATE INDEX i1 ON t(Num); CREATE INDEX i2 ON t(Name);"
    after=$(for _ in 1 2 3; do
        rm -f a.db
        timed "$sqlite" a.db "$schema" ".mode csv" ".import --skip 1 $csv t" "$indexes"
    done | median3)
    before=$(for _ in 1 2 3; do
        rm -f b.db
        timed "$sqlite" b.db "$schema" "$indexes" ".mode csv" ".import --skip 1 $csv t"
    done | median3)
    integrity=$(for _ in 1 2 3; do timed "$sqlite" a.db "PRAGMA integrity_check;"; done | median3)
    ordered=$(for _ in 1 2 3; do timed "$sqlite" -csv a.db "SELECT * FROM t ORDER BY Num;"; done | median3)
    printf "  sqlite3 .import, indexes after / before: %6.3f / %6.3f s   import ratio %s / %s (target at most 2)\n" \
        "$after" "$before" "$(ratio "$import" "$after")" "$(ratio "$import" "$before")"
    printf "  sqlite3 PRAGMA integrity_check: %8.3f s   check ratio %s (target at most 2)\n" "$integrity" \
        "$(ratio "$check" "$integrity")"
    printf "  sqlite3 SELECT ... ORDER BY Num: %7.3f s   dump ratio %s (target at most 2)\n" "$ordered" \
        "$(ratio "$dump" "$ordered")"
done
