#!/usr/bin/env bash
# Builds the app and its tests with AddressSanitizer and UndefinedBehaviorSanitizer into
# build-sanitize/ and runs them through ctest. Any report in our code fails the run; the only
# suppressions are the leaks that the web engine and fontconfig report inside their own code.
# The content server's own tests are left out: they run in the ordinary build, and the app's
# tests run the server built here.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build="${VASTELO_SANITIZE_DIR:-$root/build-sanitize}"
flags="-O1 -g1 -fno-omit-frame-pointer -fsanitize=address,undefined -fno-sanitize-recover=all"
if [ ! -f "$build/build.ninja" ]; then
  cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Debug \
    -DCMAKE_CXX_FLAGS="$flags" -DCMAKE_EXE_LINKER_FLAGS="-fsanitize=address,undefined" \
    >/dev/null
fi
cmake --build "$build" -j "$(nproc)"
# The web engine's own code frees some objects with a size other than the one it allocated
# them with, which the new/delete size check reports inside its library; that check is off.
# Deleting through a base without a virtual destructor, its one use in our code, is a
# compile-time warning that the build keeps on (-Wall).
export ASAN_OPTIONS="detect_leaks=1:abort_on_error=0:strict_string_checks=1:detect_stack_use_after_return=1:new_delete_type_mismatch=0"
export LSAN_OPTIONS="suppressions=$root/scripts/sanitize.supp:print_suppressions=0"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
cd "$build"
# The kill loop runs in the ordinary build; its drivers end by SIGKILL and would only repeat
# the same code under the sanitizers at a much higher cost.
ctest --output-on-failure -j "$(nproc)" -LE server -E '^KillLoop\.' "$@"
