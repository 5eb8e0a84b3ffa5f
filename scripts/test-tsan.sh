#!/usr/bin/env bash
# Builds the tests of the store and of the web view, the one program with threads, with
# ThreadSanitizer into build-tsan/ and runs them; a data race fails the run. Arguments go to
# ctest.
#
# Qt and the system's libraries are not built with the sanitizer: what they do inside, it cannot
# see, so it is told to leave the memory their calls touch alone (ignore_noninstrumented_modules)
# instead of reporting Qt's own ordering of its event queues as races. The test programs start
# processes without sharing the parent's memory under it (tests/support/PlainForkUnderTsan.cpp).
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/deps.sh
cmake --preset tsan -DQH_WERROR="${QH_WERROR:-OFF}" >/dev/null
cmake --build --preset tsan -j "$(nproc)"
export QT_QPA_PLATFORM=offscreen
export TSAN_OPTIONS=halt_on_error=1:second_deadlock_stack=1:ignore_noninstrumented_modules=1
ctest --preset tsan -j "$(nproc)" "$@"
