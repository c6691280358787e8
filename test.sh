#!/usr/bin/env bash
# Builds and runs the whole test suite: a plain optimised build, run again with the
# host's guard pages at every processor level, a build under
# AddressSanitizer and UndefinedBehaviorSanitizer, one with char unsigned and one with
# the plain loops only. Then the concurrent tests under
# ThreadSanitizer, and a short run of every fuzz target (skipped without clang's fuzzer
# runtime). Then the whole suite on every cross target (tests/platforms/run_targets.sh).
# With --memcheck it also runs the plain build's suite under Valgrind (slow).
set -euo pipefail
memcheck=0
[ "${1:-}" = "--memcheck" ] && memcheck=1
root="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
jobs="$(nproc)"
run() {
  local dir="$1"; shift
  # QXJ_TESTS=ON: the ./qxj wrapper may have configured build/ without the tests.
  cmake -S "$root" -B "$root/$dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQXJ_TESTS=ON "$@" >/dev/null
  cmake --build "$root/$dir" -j "$jobs"
  ctest --test-dir "$root/$dir" --output-on-failure -j "$jobs"
}
# The completion test runs bash with and without the bash-completion package (it skips
# the second where the package cannot be had).
if [ ! -f /usr/share/bash-completion/bash_completion ] && [ "$(id -u)" = 0 ] &&
  command -v apt-get >/dev/null; then
  DEBIAN_FRONTEND=noninteractive apt-get install -y -qq -o DPkg::Lock::Timeout=600 \
    bash-completion >/dev/null 2>&1 || true
fi
run build -DQXJ_SANITIZE=OFF
# The same suite with everything the host hands the plugin against an inaccessible page,
# right after the last byte it may read and then right before the first, at every level
# (QXJ_HOST_GUARD and QXJ_SIMD are read as each test process starts; docs/RELIABILITY.md).
for guard in after before; do
  for level in $("$root/tests/simd/levels.sh"); do
    QXJ_HOST_GUARD="$guard" QXJ_SIMD="$level" ctest --test-dir "$root/build" -j "$jobs" \
      >"$root/build/guard-pages.log" 2>&1 ||
      { cat "$root/build/guard-pages.log"; echo "failed with guard pages $guard, level $level"; exit 1; }
  done
done
ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
  run build-asan -DQXJ_SANITIZE=ON
# char is unsigned on ARM64 Linux: no result may depend on its signedness, vector paths
# included. And a processor with no vector unit gets the plain loops everywhere.
run build-uchar -DQXJ_UNSIGNED_CHAR=ON
run build-plain -DQXJ_PLAIN_ONLY=ON

cmake -S "$root" -B "$root/build-tsan" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DQXJ_SANITIZE_THREAD=ON >/dev/null
cmake --build "$root/build-tsan" -j "$jobs" --target qxj_tests
# Every test that starts threads carries "Concurren" in its name (the StructureLayers
# test fails otherwise), so this filter takes them all.
TSAN_OPTIONS=halt_on_error=1 "$root/build-tsan/qxj_tests" --gtest_filter='*Concurren*'

fuzz="no fuzz targets"
if [ -x "$root/fuzz/smoke.sh" ]; then
  "$root/fuzz/smoke.sh" "$root/build-fuzz"
  fuzz="fuzz smoke runs"
fi
if [ "$memcheck" = 1 ]; then
  valgrind --error-exitcode=9 --leak-check=full --show-leak-kinds=definite,indirect \
    --errors-for-leak-kinds=definite,indirect "$root/build/qxj_tests"
fi
# Every cross target after the native matrix (docs/PLATFORMS.md).
"$root/tests/platforms/run_targets.sh"
echo "all tests passed (plain, guard pages, ASan+UBSan, unsigned-char, plain-loop and TSan builds, $fuzz, cross targets)"
