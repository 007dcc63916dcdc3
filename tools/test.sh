#!/usr/bin/env bash
# Sets up and builds, then runs every test: the whole suite on the optimised build,
# and the logic and drawing tests again under AddressSanitizer and UndefinedBehaviorSanitizer.
set -euo pipefail
cd "$(dirname "$0")/.."
tools/setup.sh default asan
export SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy
status=0
ctest --preset default || status=1
asan() {
  ASAN_OPTIONS=detect_leaks=1 LSAN_OPTIONS=suppressions=$PWD/tests/lsan.supp UBSAN_OPTIONS=print_stacktrace=1 \
    ctest --preset asan "$@"
}
if ! asan 2>&1 | tee build-asan/last-run.log; then
  # The leak checker stops every thread at exit to scan it, and its tracer itself crashes
  # now and then after a test has passed ("Tracer caught signal 11", a sanitizer fault seen
  # here on two cores). When that is in the output, the failed tests run once more.
  if grep -q "Tracer caught signal" build-asan/last-run.log; then
    echo "test.sh: the leak checker's tracer crashed; the failed tests once more" >&2
    asan --rerun-failed || status=1
  else
    status=1
  fi
fi
# The browser build in headless Chromium (its libraries are cached outside the clone, so
# only the first run on a machine builds them). AME_SKIP_WEB=1 leaves it out.
# Each is bounded, so that a browser that never answers fails the run instead of holding it.
if [ "${AME_SKIP_WEB:-0}" != 1 ]; then
  timeout --kill-after=30 3000 tools/web.sh build >/dev/null || { echo "test.sh: the browser build failed or ran past 50 minutes" >&2; status=1; }
  timeout --kill-after=30 900 tools/web.sh test || { echo "test.sh: the browser test failed or ran past 15 minutes" >&2; status=1; }
fi
exit $status
