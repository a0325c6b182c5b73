#!/usr/bin/env bash
# Sets up the machine, builds everything and runs every test through ctest.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
bash "$root/scripts/setup.sh"
bash "$root/scripts/build.sh"
build="${VASTELO_BUILD_DIR:-$root/build}"
cd "$build"
ctest --output-on-failure -j "$(nproc)" "$@"
# The same tests built with AddressSanitizer and UndefinedBehaviorSanitizer.
bash "$root/scripts/sanitize.sh"
# The Debian packages: built, checked with lintian, installed, used and purged.
bash "$root/packaging/package-test.sh" "$build"
