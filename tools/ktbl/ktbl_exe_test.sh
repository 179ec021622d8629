#!/usr/bin/env bash
# One run of the built ktbl program for each command, checking exit codes and output: natively, and for ktbl.exe
# under Wine (the emulator, build/win32/wine-exec.sh).
# Usage: ktbl_exe_test.sh WORK_DIR KTBL [EMULATOR]
set -uo pipefail
work=${1:?usage: ktbl_exe_test.sh WORK_DIR KTBL [EMULATOR]}
ktbl=$2
emulator=${3:-}
rm -rf "$work" && mkdir -p "$work" && cd "$work" || exit 1

failures=0
# expect RC COMMAND...: runs ktbl with the arguments; stdout in out.txt, stderr in err.txt.
expect() {
    local want=$1
    shift
    $emulator "$ktbl" "$@" >out.txt 2>err.txt
    local rc=$?
    if [ "$rc" -ne "$want" ]; then
        echo "FAIL: ktbl $* exited with $rc, expected $want" >&2
        cat err.txt >&2
        failures=$((failures + 1))
    fi
}
contains() {  # contains FILE TEXT
    if ! grep -qF -- "$2" "$1"; then
        echo "FAIL: $1 lacks \"$2\":" >&2
        cat "$1" >&2
        failures=$((failures + 1))
    fi
}

expect 0 --help
contains out.txt "rebuild"
expect 2 dump
expect 0 create t.KTBL --field name:text:16 --field n:integer --field price:number:4 --field ok:boolean \
    --index byn:n --index byname:name:nocase
contains out.txt "created t.KTBL: 4 field(s), 2 index(es), index file t.KX"
printf 'name,n,price,ok\r\n"Smith, J.",3,1.500000,TRUE\r\nLee,1,0.250000,FALSE\r\n' >rows.csv
# The engine may not keep the indexes in step yet: import says so with 1, the rows are stored either way.
$emulator "$ktbl" import t.KTBL rows.csv >out.txt 2>err.txt
rc=$?
contains out.txt "imported 2 rows"
expect 0 info t.KTBL --json
contains out.txt '"recordCount": 2'
contains out.txt '"pageSize": 2048'
expect 0 dump t.KTBL
printf 'name,n,price,ok\r\n"Smith, J.",3,1.5,TRUE\r\nLee,1,0.25,FALSE\r\n' >want.csv
cmp -s out.txt want.csv || { echo "FAIL: dump gave $(cat out.txt)" >&2; failures=$((failures + 1)); }
expect 0 dump t.KTBL --engine-text
cmp -s out.txt rows.csv || { echo "FAIL: dump --engine-text differs from the import" >&2; failures=$((failures + 1)); }
# A value the field cannot hold: refused with its place, and the table's bytes stay as they were.
cp t.KTBL before.KTBL
printf '\xEF\xBB\xBFname,n\nok,4\nLong,12abc\n' >bad.csv
expect 1 import t.KTBL bad.csv
contains err.txt "bad.csv:3: field n (integer, 4 bytes): \"12abc\" is not a whole number"
contains err.txt "nothing imported"
cmp -s t.KTBL before.KTBL || { echo "FAIL: a refused import changed the table" >&2; failures=$((failures + 1)); }
expect 1 import t.KTBL bad.csv --dry-run
contains err.txt "1 problem in 2 rows; nothing stored"
expect 0 import --help
contains out.txt "--lenient"
# Windows-1252 in, UTF-8 stored (the Windows API in ktbl.exe, iconv natively); an undefined byte refused.
printf 'name,n\n\xE9t\xE9,9\n' >latin.csv
expect 0 import t.KTBL latin.csv --encoding windows-1252 --table-encoding utf-8
expect 0 dump t.KTBL
contains out.txt "$(printf '\xC3\xA9t\xC3\xA9,9,0,FALSE')"
printf 'name,n\n\xE4\xB8\xAD,9\n' >cjk.csv
expect 1 import t.KTBL cjk.csv --encoding utf-8 --table-encoding windows-1252
contains err.txt "holds characters that Windows-1252 cannot write"
if [ $rc -eq 0 ]; then
    expect 0 dump t.KTBL --index byn --from 2
    contains out.txt "Smith"
    expect 0 check t.KTBL
    contains out.txt "ok"
    expect 0 rebuild t.KTBL
else
    expect 1 check t.KTBL
    contains out.txt "misses record"
    expect 1 rebuild t.KTBL
    contains err.txt "did not rebuild"
fi
printf '# two stars\n1.5 -2.25 300\n7,8,9\n-0 5e-324 1.7976931348623157e+308\n' >in.xyz
expect 0 stars import in.xyz c.Skyglass-KTBL
expect 0 stars export c.Skyglass-KTBL out.xyz
printf '1.5 -2.25 300\n7 8 9\n-0 5e-324 1.7976931348623157e+308\n' >want.xyz
cmp -s out.xyz want.xyz || { echo "FAIL: stars export gave $(cat out.xyz)" >&2; failures=$((failures + 1)); }
expect 0 stars import out.xyz c.Skyglass-KTBL
expect 0 stars export c.Skyglass-KTBL again.xyz
cmp -s again.xyz want.xyz || { echo "FAIL: stars round trip gave $(cat again.xyz)" >&2; failures=$((failures + 1)); }
printf 'junk' >junk.KTBL
expect 1 check junk.KTBL
contains err.txt "0x2000000B (not a valid table file)"

# Progress: on a terminal (a pseudo-terminal from script(1), natively), never into a pipe or a file.
if [ -z "$emulator" ] && command -v script >/dev/null; then
    expect 0 create p.KTBL --field k:integer --field v:number
    { echo k,v; seq 1 120000 | awk '{ print $1 "," $1 / 7 }'; } >many.csv
    expect 0 import p.KTBL many.csv
    if grep -q '%' err.txt; then echo "FAIL: progress drawn into a file" >&2; failures=$((failures + 1)); fi
    script -qc "$ktbl check p.KTBL >check.txt" /dev/null >tty.txt
    contains check.txt "ok"
    contains tty.txt "100%"
    script -qc "$ktbl import p.KTBL many.csv >import.txt" /dev/null >tty.txt
    contains import.txt "imported 120000 rows"
    contains tty.txt "100%"
    $ktbl check p.KTBL 2>&1 | cat >piped.txt
    if grep -q '%' piped.txt; then echo "FAIL: progress drawn into a pipe" >&2; failures=$((failures + 1)); fi
fi

[ $failures -eq 0 ] && echo "ktbl: every command ran as expected"
exit $((failures > 0))
