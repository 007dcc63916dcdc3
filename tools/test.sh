#!/usr/bin/env bash
# Sets up and builds, then runs every test: the whole suite on the optimised build,
# and the logic and drawing tests again under AddressSanitizer and UndefinedBehaviorSanitizer.
set -euo pipefail
cd "$(dirname "$0")/.."
tools/setup.sh default asan
export SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy
status=0
ctest --preset default || status=1
ASAN_OPTIONS=detect_leaks=1 LSAN_OPTIONS=suppressions=$PWD/tests/lsan.supp UBSAN_OPTIONS=print_stacktrace=1 \
  ctest --preset asan || status=1
exit $status
