#!/usr/bin/env bash
# Builds the fuzz targets and runs each one briefly on a copy of its seed corpus.
# Usage: fuzz/smoke.sh [--target=linux-arm64] [build-dir]   (default: <repo>/build-fuzz,
#        or <repo>/build-fuzz-linux-arm64)
# Environment: QXJ_FUZZ_SECONDS (default 10) per target. Each input picks the processor
# level the plugin runs at; afterwards each target's corpus is run once at every level.
# With --target=linux-arm64 the targets are cross-built by clang and run under
# qemu-aarch64, fuzzed at the neon level, then their corpus run at plain and neon; the
# caller provides the toolchain (tests/platforms/run_targets.sh installs it).
# Exits non-zero when a target crashes or breaks a property; exits 0 with a message
# when the compiler has no libFuzzer runtime.
set -euo pipefail
fuzz_dir="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
root="$(cd "$fuzz_dir/.." && pwd)"
cross=""
case "${1:-}" in
  --target=linux-arm64) cross=linux-arm64; shift ;;
  --target=*) echo "fuzz smoke: unknown target ${1#--target=}" >&2; exit 2 ;;
esac
build="${1:-$root/build-fuzz${cross:+-$cross}}"
seconds="${QXJ_FUZZ_SECONDS:-10}"
# What runs a target, the limits it runs under, and the levels its corpus is run at.
emulator=()
limits=(-timeout=10 -malloc_limit_mb=1024 -rss_limit_mb=3072)
fuzz_level=""
configure=()
if [ "$cross" = linux-arm64 ]; then
  # libFuzzer's watchdog stalls under qemu unless its time and memory limits are off,
  # and LeakSanitizer cannot run there; the one-allocation limit still holds.
  emulator=(qemu-aarch64 -L /usr/aarch64-linux-gnu -E GCONV_PATH=/usr/lib/aarch64-linux-gnu/gconv
            -E LD_LIBRARY_PATH=/usr/aarch64-linux-gnu/lib)
  limits=(-timeout=0 -malloc_limit_mb=1024 -rss_limit_mb=0)
  fuzz_level=neon
  configure=(-DCMAKE_SYSTEM_NAME=Linux -DCMAKE_SYSTEM_PROCESSOR=aarch64
             -DCMAKE_C_COMPILER_TARGET=aarch64-linux-gnu -DCMAKE_CXX_COMPILER_TARGET=aarch64-linux-gnu)
fi

if command -v clang >/dev/null 2>&1 && command -v clang++ >/dev/null 2>&1; then
  export CC="${CC:-clang}" CXX="${CXX:-clang++}"
else
  echo "fuzz smoke: clang not found; the fuzz targets need clang's libFuzzer. Skipped."
  exit 0
fi

mkdir -p "$build"
cmake -S "$fuzz_dir" -B "$build" -G Ninja "${configure[@]}" >"$build/configure.log" 2>&1 || {
  cat "$build/configure.log"
  exit 1
}
targets="$(cat "$build/fuzz_targets.txt" 2>/dev/null || true)"
if [ -z "$targets" ]; then
  echo "fuzz smoke: $CXX has no libFuzzer runtime (-fsanitize=fuzzer); the fuzz targets are skipped."
  exit 0
fi
cmake --build "$build" -j "$(nproc)"

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
export ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=1:quarantine_size_mb=64}"
export UBSAN_OPTIONS="${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}"
[ -n "$cross" ] && export ASAN_OPTIONS="$ASAN_OPTIONS:detect_leaks=0"
# The processor levels this machine has (the names QXJ_SIMD takes).
arch="$(uname -m)"
[ "$cross" = linux-arm64 ] && arch=aarch64
levels="$("$root/tests/simd/levels.sh" "$arch")"
# run LOG COMMAND...: runs a fuzz target, once more when the only failure was the leak
# checker's own crash at exit ("LeakSanitizer has encountered a fatal error", its thread
# suspender dying under load), which is a fault of the tool, not a finding. A leak, a
# crash or a broken property still fails at once.
run() {
  local log="$1"; shift
  "$@" >"$log" 2>&1 && return 0
  if grep -q "LeakSanitizer has encountered a fatal error" "$log" &&
     ! grep -qE "ERROR: (Address|Leak|UndefinedBehavior)Sanitizer|ERROR: libFuzzer|SUMMARY: |property broken" "$log"; then
    echo "fuzz smoke: the leak checker itself crashed at exit ($log); running again"
    "$@" >"$log" 2>&1 && return 0
  fi
  return 1
}

status=0
for target in $targets; do
  mkdir -p "$work/$target"
  cp "$fuzz_dir/corpus/$target/"* "$work/$target/" 2>/dev/null || true
  echo "fuzz smoke: $target for ${seconds}s${fuzz_level:+ at level $fuzz_level}"
  if ! (cd "$work" && QXJ_FUZZ_SIMD="$fuzz_level" run "$work/$target.log" \
        "${emulator[@]}" "$build/$target" -max_total_time="$seconds" -max_len=4096 \
        "${limits[@]}" -dict="$fuzz_dir/qxj.dict" -print_final_stats=1 "$work/$target"); then
    tail -n 60 "$work/$target.log"
    echo "fuzz smoke: $target FAILED; the input is in the log above (crash-*/leak-*/timeout-*)."
    for f in "$work"/crash-* "$work"/leak-* "$work"/timeout-* "$work"/oom-*; do
      [ -e "$f" ] && { mkdir -p "$build/artifacts"; cp "$f" "$build/artifacts/"; }
    done
    status=1
  else
    grep -E "^stat::number_of_executed_units" "$work/$target.log" || true
    # The inputs choose the processor level; the corpus is then run once more with the
    # plugin held at each level in turn, so that every level sees every input.
    for level in $levels; do
      if ! (cd "$work" && QXJ_FUZZ_SIMD="$level" run "$work/$target.$level.log" \
            "${emulator[@]}" "$build/$target" -runs=0 -max_len=4096 "${limits[@]}" \
            "$work/$target"); then
        tail -n 60 "$work/$target.$level.log"
        echo "fuzz smoke: $target FAILED at level $level on its corpus."
        status=1
      fi
    done
    echo "fuzz smoke: $target corpus clean at levels: $levels"
  fi
done
[ "$status" -eq 0 ] && echo "fuzz smoke: all targets ran clean"
exit "$status"
