#!/usr/bin/env bash
# Builds the app and its tests with AddressSanitizer and UndefinedBehaviorSanitizer into
# build-sanitize/ and runs them through ctest. Any report in our code fails the run; the only
# suppressions are the leaks that the web engine and fontconfig report inside their own code.
# The content server's own tests are left out: they run in the ordinary build, and the app's
# tests run the server built here.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build="${VASTELO_SANITIZE_DIR:-$root/build-sanitize}"
# Line tables only (-g1): enough for the reports' stacks, and much less to compile and link.
flags="-O1 -fno-omit-frame-pointer -fsanitize=address,undefined -fno-sanitize-recover=all"
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DCMAKE_CXX_FLAGS_DEBUG=-g1 \
  -DVASTELO_BUILD_BENCH=OFF \
  -DCMAKE_CXX_FLAGS="$flags" -DCMAKE_EXE_LINKER_FLAGS="-fsanitize=address,undefined" \
  >/dev/null
cmake --build "$build" -j "$(nproc)"
# The web engine's own code frees some objects with a size other than the one it allocated
# them with, which the new/delete size check reports inside its library; that check is off.
# Deleting through a base without a virtual destructor, its one use in our code, is a
# compile-time warning that the build keeps on (-Wall). The X keyboard library, which the
# app opens on a real display, copies key names with strndup() past the end of their
# buffer; our code never calls strndup(), so that interceptor is off.
export ASAN_OPTIONS="detect_leaks=1:abort_on_error=0:strict_string_checks=1:detect_stack_use_after_return=1:new_delete_type_mismatch=0:intercept_strndup=0"
export LSAN_OPTIONS="suppressions=$root/scripts/sanitize.supp:print_suppressions=0"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
cd "$build"
# Left to the ordinary build: the kill loop, whose drivers end by SIGKILL and would only
# repeat the same code at a much higher cost; and the one test that runs the app on a real X
# display, where D-Bus and the GL driver (unloaded before the leak check, so unnamed) report
# allocations of their own that no suppression by library can name.
ctest --output-on-failure -j "$(nproc)" -LE server \
  -E '^(KillLoop\.|CommandLine\.WithADisplay)' "$@"
