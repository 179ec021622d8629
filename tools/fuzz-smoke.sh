#!/usr/bin/env bash
# A short bounded run of every fuzz target (a few seconds each); longer runs: tools/fuzz.sh.
# Usage: tools/fuzz-smoke.sh BUILD_ROOT [SECONDS]. Builds the targets with clang and the sanitizers into
# BUILD_ROOT/fuzz, writes the seed corpus there, runs each target and fails on any finding.
set -uo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build="${1:?usage: fuzz-smoke.sh BUILD_ROOT [SECONDS]}/fuzz"
seconds="${2:-5}"

if ! command -v clang++ >/dev/null; then
    echo "fuzz: clang++ not found" >&2
    exit 1
fi
mkdir -p "$build"
log="$build/build.log"
if [ ! -f "$build/build.ninja" ]; then
    CC=clang CXX=clang++ cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
        -DCMAKE_CXX_FLAGS="-fsanitize=address,undefined -fsanitize=fuzzer-no-link -fno-sanitize-recover=undefined" \
        >"$log" 2>&1 || { cat "$log"; echo "fuzz: configure failed" >&2; exit 1; }
fi
# Every target at once: one build, then the runs side by side (as many at a time as there are processors).
targets=(ktbl_reader_fuzz ktbl_fuzz_seeds table_file_fuzz space_block_fuzz kx_reader_fuzz kx_fuzz_seeds
    csv_import_fuzz xyz_import_fuzz)
cmake --build "$build" --target "${targets[@]}" >>"$log" 2>&1 ||
    { grep -E -A8 'error|FAILED' "$log" | head -60; echo "fuzz: build failed" >&2; exit 1; }

corpus="$build/corpus/ktbl_reader"
mkdir -p "$corpus"
"$build/tables/ktbl_fuzz_seeds" "$corpus" || { echo "fuzz: seed generation failed" >&2; exit 1; }
# The engine on a file starts from the same valid tables; the clipboard block from one block of one star.
files="$build/corpus/table_file"
mkdir -p "$files"
cp -n "$corpus"/* "$files"/ 2>/dev/null
blocks="$build/corpus/space_block"
mkdir -p "$blocks"
printf 'Vantor Skyglass Space\0\030\0\0\0\001\0\0\0%024d' 0 >"$blocks/one-star"
# The index file beside a fixed table.
kx_corpus="$build/corpus/kx_reader"
mkdir -p "$kx_corpus"
"$build/tables/kx_fuzz_seeds" "$kx_corpus" || { echo "fuzz: index seed generation failed" >&2; exit 1; }
# ktbl's CSV import and XYZ import, each from a copy of its committed corpus.
for kind in csv xyz; do
    mkdir -p "$build/corpus/${kind}_import"
    cp -n "$root/tools/ktbl/fuzz/${kind}_corpus/"* "$build/corpus/${kind}_import/"
done

run() {  # run FOLDER/TARGET CORPUS: one bounded run; its verdict goes to TARGET.verdict
    local name=${1##*/}
    local out="$build/$name.log"
    (cd "$build" && "./$1" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=1024 "$2") >"$out" 2>&1
    local rc=$?
    local done
    done=$(grep -E '^Done [0-9]+ runs' "$out" | tail -1)
    if [ $rc -ne 0 ]; then
        { tail -40 "$out"; echo "fuzz: $1 found a problem (see $out)"; } >"$build/$name.verdict"
        return 1
    fi
    echo "fuzz: $1: ${done:-no summary} (corpus $2)" >"$build/$name.verdict"
}
runs=("tables/ktbl_reader_fuzz $corpus" "tables/table_file_fuzz $files" "view/space_block_fuzz $blocks"
    "tables/kx_reader_fuzz $kx_corpus" "tools/ktbl/csv_import_fuzz $build/corpus/csv_import"
    "tools/ktbl/xyz_import_fuzz $build/corpus/xyz_import")
at_once=$(nproc)
for r in "${runs[@]}"; do
    while [ "$(jobs -rp | wc -l)" -ge "$at_once" ]; do wait -n; done
    name=${r%% *}
    rm -f "$build/${name##*/}.verdict"
    # shellcheck disable=SC2086 # a target and its corpus, neither with spaces
    run $r &
done
wait
status=0
for r in "${runs[@]}"; do
    name=${r%% *}
    name=${name##*/}
    [ -f "$build/$name.verdict" ] || echo "fuzz: $name: no verdict" >"$build/$name.verdict"
    grep -q '^fuzz: .*: Done' "$build/$name.verdict" || status=1
    if grep -q 'found a problem' "$build/$name.verdict"; then cat "$build/$name.verdict" >&2; else cat "$build/$name.verdict"; fi
done
exit $status
