#!/usr/bin/env bash
# A longer fuzz run than ./test's: tools/fuzz.sh [SECONDS] (default 600) over build/fuzz.
cd "$(dirname "$0")/.." && exec tools/fuzz-smoke.sh "$(pwd)/build" "${1:-600}"
