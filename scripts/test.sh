#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test: once on the normal
# build and once with AddressSanitizer and UndefinedBehaviorSanitizer.
set -euo pipefail
ORVEX_ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
source "$ORVEX_ROOT/scripts/deps.sh"
orvex_ensure_packages

jobs=$(nproc)
orvex_build "$ORVEX_ROOT/build/release" -DCMAKE_BUILD_TYPE=RelWithDebInfo
ctest --test-dir "$ORVEX_ROOT/build/release" -j "$jobs" --output-on-failure

orvex_build "$ORVEX_ROOT/build/asan" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DORVEX_SANITIZE=ON
ASAN_OPTIONS=detect_leaks=0:abort_on_error=0 UBSAN_OPTIONS=print_stacktrace=1 \
  ctest --test-dir "$ORVEX_ROOT/build/asan" -j "$jobs" --output-on-failure
