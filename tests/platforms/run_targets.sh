#!/usr/bin/env bash
# Builds and runs the whole suite for each cross target after the native matrix:
# linux-x86 (natively, on the i386 C library), linux-arm64 (under qemu-user), then the
# Windows targets through tests/platforms/windows.sh. One configure and one build per
# target, the tests in parallel. A missing toolchain or emulator is installed with
# apt-get when running as root; otherwise the target is skipped with a line naming the
# packages, and under CI=true a skipped target fails the run.
# Usage: run_targets.sh [TARGET...]   (linux-x86, linux-arm64, windows-x86_64,
#        windows-x86 or windows for both; default: every target)
set -uo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
jobs="$(nproc)"
targets=("$@")
[ "${#targets[@]}" -eq 0 ] && targets=(linux-x86 linux-arm64 windows-x86_64 windows-x86)

summary=()
status=0
updated=0

note() { printf '== %s\n' "$*"; }

# skip TARGET REASON: a skipped target is a failure under CI.
skip() {
  summary+=("$1: skipped ($2)")
  note "$1: skipped: $2"
  if [ "${CI:-}" = "true" ]; then status=1; fi
}

fail() {
  summary+=("$1: FAILED ($2)")
  note "$1: FAILED: $2"
  status=1
}

# ensure TARGET CHECK:PACKAGE...: every CHECK (a command name, or a path) must exist;
# the packages of the missing ones are installed when running as root.
ensure() {
  local target="$1"; shift
  local missing=() pair check
  for pair in "$@"; do
    check="${pair%%=*}"
    if [[ "$check" == /* ]]; then [ -e "$check" ] && continue
    else command -v "$check" >/dev/null 2>&1 && continue
    fi
    missing+=("${pair#*=}")
  done
  [ "${#missing[@]}" -eq 0 ] && return 0
  if [ "$(id -u)" != 0 ]; then
    skip "$target" "not installed: ${missing[*]} (install them as root, or run as root)"
    return 1
  fi
  note "$target: installing ${missing[*]}"
  local pkg arch
  for pkg in "${missing[@]}"; do
    arch="${pkg##*:}"
    if [ "$arch" != "$pkg" ] && ! dpkg --print-foreign-architectures | grep -qx "$arch"; then
      dpkg --add-architecture "$arch"
      updated=0
    fi
  done
  if [ "$updated" = 0 ]; then
    apt-get update -qq -o DPkg::Lock::Timeout=600 >/dev/null && updated=1
  fi
  if ! DEBIAN_FRONTEND=noninteractive apt-get install -y -qq -o DPkg::Lock::Timeout=600 \
      "${missing[@]}" >/dev/null; then
    skip "$target" "apt-get could not install ${missing[*]}"
    return 1
  fi
}

# exports_only_main TARGET NM LIBRARY: the library's dynamic symbol table defines
# REALPluginMain and nothing else.
exports_only_main() {
  local defined
  defined="$("$2" -D --defined-only "$3" | awk '{print $NF}' | sort -u | tr '\n' ' ')"
  if [ "$defined" != "REALPluginMain " ]; then
    fail "$1" "the library exports: $defined"
    return 1
  fi
}

# smoke TARGET QXJ [EMULATOR...]: the two calls every platform must answer alike.
smoke() {
  local target="$1" qxj="$2"; shift 2
  local out
  out="$("$@" "$qxj" call ConcatBinaryStringsQXJ ab cd)"
  [ "$out" = "abcd" ] || { fail "$target" "ConcatBinaryStringsQXJ ab cd gave '$out'"; return 1; }
  out="$("$@" "$qxj" call EncodingToHTMLQXJ café)"
  [ "$out" = "caf&eacute;" ] || { fail "$target" "EncodingToHTMLQXJ café gave '$out'"; return 1; }
}

# suite TARGET: configure, build and test one Linux cross target; sets $started and
# $tests_line.
suite() {
  local target="$1" dir="$root/build-$1" log
  started=$(date +%s)
  log="$dir/ctest.log"
  if ! cmake -S "$root" -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
      -DCMAKE_TOOLCHAIN_FILE="$root/cmake/toolchains/$target.cmake" >/dev/null; then
    fail "$target" "configure"; return 1
  fi
  if ! cmake --build "$dir" -j "$jobs"; then fail "$target" "build"; return 1; fi
  ctest --test-dir "$dir" -j "$jobs" --output-on-failure --timeout 600 >"$log" 2>&1
  local rc=$?
  tests_line="$(grep -E '^[0-9]+% tests passed' "$log" | tail -1)"
  # Failures and skips in full, the rest as the closing lines.
  grep -E -A200 '^The following tests (FAILED|did not run)' "$log" || true
  [ "$rc" = 0 ] || { sed -n '/\*\*\*Failed/,/^$/p' "$log" | head -200; \
                     fail "$target" "tests: ${tests_line:-see $log}"; return 1; }
}

for target in "${targets[@]}"; do
  case "$target" in
    linux-x86)
      ensure "$target" i686-linux-gnu-g++=g++-i686-linux-gnu \
        /lib/ld-linux.so.2=libc6-i386 /usr/lib32/libstdc++.so.6=lib32stdc++6 \
        /usr/src/googletest/CMakeLists.txt=googletest || continue
      note "$target: building and testing (natively, i386 C library)"
      suite "$target" || continue
      exports_only_main "$target" i686-linux-gnu-nm "$root/build-$target/libqxjstrings.so" || continue
      smoke "$target" "$root/build-$target/qxj" || continue
      summary+=("$target: $tests_line in $(( $(date +%s) - started ))s")
      ;;
    linux-arm64)
      ensure "$target" aarch64-linux-gnu-g++=g++-aarch64-linux-gnu qemu-aarch64=qemu-user \
        /usr/lib/aarch64-linux-gnu/gconv/gconv-modules=libc6:arm64 \
        /usr/lib/aarch64-linux-gnu/cmake/benchmark=libbenchmark-dev:arm64 \
        /usr/src/googletest/CMakeLists.txt=googletest || continue
      note "$target: building and testing (under qemu-aarch64)"
      suite "$target" || continue
      exports_only_main "$target" aarch64-linux-gnu-nm "$root/build-$target/libqxjstrings.so" || continue
      emulator=(qemu-aarch64 -L /usr/aarch64-linux-gnu
                -E GCONV_PATH=/usr/lib/aarch64-linux-gnu/gconv
                -E LD_LIBRARY_PATH=/usr/aarch64-linux-gnu/lib)
      smoke "$target" "$root/build-$target/qxj" "${emulator[@]}" || continue
      # One short pass of every benchmark, so the suite cannot rot; qemu's timings
      # mean nothing and are thrown away.
      if ! "${emulator[@]}" "$root/build-$target/qxj_bench" --benchmark_min_time=0.0001 \
          >"$root/build-$target/bench.log" 2>&1; then
        tail -20 "$root/build-$target/bench.log"
        fail "$target" "the benchmark pass"; continue
      fi
      # The fuzz targets too, cross-built by clang with its arm64 runtime and fuzzed at
      # the neon level under qemu, a few seconds each (fuzz/smoke.sh).
      ensure "$target" clang++=clang || continue
      fuzz_rt="$(dirname "$(clang++ --target=aarch64-linux-gnu -rtlib=compiler-rt -print-libgcc-file-name)")"
      # The versioned package: it installs beside the build machine's own (Multi-Arch: same).
      fuzz_pkg="libclang-rt-$(clang++ -dumpversion | cut -d. -f1)-dev:arm64"
      ensure "$target" "$fuzz_rt/libclang_rt.fuzzer-aarch64.a=$fuzz_pkg" || continue
      if ! QXJ_FUZZ_SECONDS="${QXJ_FUZZ_SECONDS:-5}" "$root/fuzz/smoke.sh" --target=linux-arm64 \
          "$root/build-fuzz-$target" >"$root/build-$target/fuzz.log" 2>&1; then
        tail -60 "$root/build-$target/fuzz.log"
        fail "$target" "the fuzz smoke run at the neon level"; continue
      fi
      fuzz_runs="$(awk '/^stat::number_of_executed_units/ {s += $2} END {print s + 0}' \
        "$root/build-$target/fuzz.log")"
      summary+=("$target: $tests_line, one benchmark pass and $fuzz_runs neon fuzz executions in $(( $(date +%s) - started ))s")
      ;;
    windows|windows-x86_64|windows-x86)
      # The Windows targets have a runner of their own (mingw-w64, wine); it exits 77
      # when it skips a target for a missing tool it could not install.
      [ "$target" = windows ] && names=(windows-x86_64 windows-x86) || names=("$target")
      for name in "${names[@]}"; do
        if [ ! -x "$root/tests/platforms/windows.sh" ]; then
          skip "$name" "tests/platforms/windows.sh is not there"; continue
        fi
        started=$(date +%s)
        wlog="$(mktemp)"
        "$root/tests/platforms/windows.sh" "$name" "$root" "$root/build-$name" 2>&1 | tee "$wlog"
        rc=${PIPESTATUS[0]}
        tests_line="$(grep -Eo '[0-9]+% tests passed, [0-9]+ tests failed out of [0-9]+' "$wlog" | tail -1)"
        rm -f "$wlog"
        case "$rc" in
          0) summary+=("$name: ${tests_line:-passed} in $(( $(date +%s) - started ))s") ;;
          77) skip "$name" "see the line above from tests/platforms/windows.sh" ;;
          *) fail "$name" "tests/platforms/windows.sh ${tests_line:+($tests_line)}" ;;
        esac
      done
      ;;
    *) fail "$target" "unknown target" ;;
  esac
done

note "cross targets:"
for line in "${summary[@]}"; do printf '   %s\n' "$line"; done
exit "$status"
