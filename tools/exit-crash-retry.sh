#!/usr/bin/env bash
# Judges the last Windows ctest run: exit-crash-retry.sh BUILD_DIR
# A Wine process sometimes dies with SIGSEGV in Wine's own teardown after its program has finished (see the
# README). Only a run with exactly that signature — ctest reports SEGFAULT and the test program's output says
# every test in it passed, with none failed — is run once more; any other failure fails at once, and a retried
# run that fails again fails too. Prints how many runs crashed that way and writes the count to
# BUILD_DIR/exit-crash-retries (also when another failure ends the run without a retry).
set -uo pipefail
build=$1
console="$build/ctest-win32.log"
details="$build/win32/Testing/Temporary/LastTest.log"
echo 0 >"$build/exit-crash-retries"

# "  12 - Suite.Name (SEGFAULT)" lines after ctest's list of failed tests.
failed=$(sed -n '/The following tests FAILED:/,$p' "$console" | sed -n 's/^[[:space:]]*[0-9]* - \(.*\) (\(.*\))$/\1 \2/p')
if [ -z "$failed" ]; then
    grep -q '100% tests passed' "$console" || { echo "the Windows test run did not finish" >&2; exit 1; }
    echo "Windows test runs retried after a crash at exit: 0"
    exit 0
fi

# The output of one test in ctest's detailed log.
output_of() {
    awk -v name="$1" '
        $0 ~ "^[0-9]+/[0-9]+ Test: " && $3 == name { inside = 1; next }
        inside && /^<end of output>/ { exit }
        inside { print }' "$details"
}

retry=()
real=()
while read -r name kind; do
    out=$(output_of "$name")
    if [ "$kind" = SEGFAULT ] && grep -q '^\[  PASSED  \]' <<<"$out" && ! grep -q '^\[  FAILED  \]' <<<"$out"; then
        retry+=("$name")
    else
        real+=("$name ($kind)")
    fi
done <<<"$failed"

echo "${#retry[@]}" >"$build/exit-crash-retries"
if [ ${#real[@]} -gt 0 ]; then
    # The run fails anyway; the exit crashes beside it are still named, so the summary does not say 0 of them.
    [ ${#retry[@]} -eq 0 ] ||
        echo "Windows test runs that crashed at exit after all their tests passed (not retried): ${retry[*]}" >&2
    echo "Windows tests failed: ${real[*]}" >&2
    exit 1
fi
echo "Windows test runs retried after a crash at exit (all their tests had passed): ${#retry[@]}: ${retry[*]}"
pattern="^($(printf '%s|' "${retry[@]}" | sed 's/[.]/\\./g; s/|$//'))\$"
cd "$build/.." && ctest --preset win32 -R "$pattern" 2>&1 | tail -3
rc=${PIPESTATUS[0]}
[ "$rc" -eq 0 ] || echo "a retried Windows test failed again" >&2
exit "$rc"
