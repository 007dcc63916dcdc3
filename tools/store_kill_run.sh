#!/usr/bin/env bash
# A long run of the progress store's crash test: a saving process killed at random moments,
# the store reopened and checked after every kill.
#   tools/store_kill_run.sh [KILLS] [SEED]
# KILLS defaults to 1000; SEED defaults to a fresh one (printed, so a failure can be rerun).
# AME_BUILD_DIR picks the build folder (default: build/).
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${AME_BUILD_DIR:-$root/build}"
kills="${1:-1000}"
seed="${2:-$(( (RANDOM << 15) | RANDOM ))}"
cmake --build "$build" --target ame_tests store_kill_child >/dev/null
echo "store kill run: $kills kills, seed $seed"
AME_KILL_RUNS="$kills" AME_KILL_SEED="$seed" "$build/tests/ame_tests" --gtest_filter='StoreCrash.*'
