#!/usr/bin/env bash
# Builds the whole project for Windows with mingw-w64 and runs the suite under wine:
# windows-x86_64 under 64-bit wine, windows-x86 under 32-bit wine. Checks that the
# plugin DLL exports exactly REALPluginMain and needs no DLL of the compiler's, and that
# qxj answers the two smoke calls as on Linux.
#
# Usage: windows.sh TARGET [ROOT [BUILDDIR]]   TARGET: windows-x86_64 or windows-x86
#        windows.sh                            both, in ROOT/build-TARGET
# Exit status: 0 passed, 1 failed, 77 skipped (a tool is missing and cannot be installed
# because the script does not run as root; the packages are named).
#
# Missing packages are installed with apt-get when running as root. Wine runs in a
# prefix of its own under the build folder, made afresh when missing, with no display.
set -uo pipefail

here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
readonly SKIPPED=77

if [ "$#" -eq 0 ]; then
  root="$(cd "$here/../.." && pwd)"
  status=0
  for target in windows-x86_64 windows-x86; do
    "${BASH_SOURCE[0]}" "$target" "$root" "$root/build-$target"
    rc=$?
    if [ "$rc" = "$SKIPPED" ]; then
      [ "$status" = 0 ] && status=$SKIPPED
    elif [ "$rc" != 0 ]; then
      status=1
    fi
  done
  exit "$status"
fi

target="$1"
root="$(cd "${2:-$here/../..}" && pwd)"
build="${3:-$root/build-$target}"
jobs="$(nproc)"

say() { printf '== %s: %s\n' "$target" "$*"; }
fail() { say "FAILED: $*"; exit 1; }

case "$target" in
  windows-x86_64)
    triple=x86_64-w64-mingw32
    compiler_package=g++-mingw-w64-x86-64-posix
    wine_package=wine64
    wine_candidates=(/usr/lib/wine/wine64 wine64 wine)
    wine_arch=win64
    ;;
  windows-x86)
    triple=i686-w64-mingw32
    compiler_package=g++-mingw-w64-i686-posix
    wine_package=wine32:i386
    wine_candidates=(/usr/lib/wine/wine wine)
    wine_arch=win32
    ;;
  *)
    echo "usage: windows.sh windows-x86_64|windows-x86 [ROOT [BUILDDIR]]" >&2
    exit 2
    ;;
esac

# The wine loader for this target, or nothing. Debian's wine64 puts no `wine` on PATH,
# and a `wine` that is there may lack the 32-bit half, so each candidate is tried on
# the target's own kind of program below.
find_wine() {
  local w
  for w in "${wine_candidates[@]}"; do
    if [[ "$w" == /* ]]; then [ -x "$w" ] && { echo "$w"; return; }
    else command -v "$w" >/dev/null 2>&1 && { command -v "$w"; return; }
    fi
  done
}

missing=()
command -v "$triple-g++-posix" >/dev/null 2>&1 || missing+=("$compiler_package")
[ -f /usr/src/googletest/CMakeLists.txt ] || missing+=(googletest)
command -v cmake >/dev/null 2>&1 || missing+=(cmake)
command -v ninja >/dev/null 2>&1 || missing+=(ninja-build)
if [ "$target" = windows-x86 ]; then
  # wine32's loader lives at the same path whether or not the i386 half is complete.
  dpkg -s wine32:i386 >/dev/null 2>&1 || missing+=("$wine_package")
else
  [ -n "$(find_wine)" ] || missing+=("$wine_package")
fi

if [ "${#missing[@]}" -gt 0 ]; then
  if [ "$(id -u)" != 0 ]; then
    hint="apt-get install ${missing[*]}"
    [ "$target" = windows-x86 ] && hint="dpkg --add-architecture i386; apt-get update; $hint"
    say "skipped: not installed: ${missing[*]} (as root: $hint)"
    exit "$SKIPPED"
  fi
  say "installing ${missing[*]}"
  if [[ " ${missing[*]} " == *":i386 "* ]] && ! dpkg --print-foreign-architectures | grep -qx i386; then
    dpkg --add-architecture i386 || fail "dpkg --add-architecture i386"
  fi
  apt-get update -qq -o DPkg::Lock::Timeout=600 >/dev/null || fail "apt-get update"
  DEBIAN_FRONTEND=noninteractive apt-get install -y -qq -o DPkg::Lock::Timeout=600 \
    "${missing[@]}" >/dev/null || fail "apt-get install ${missing[*]}"
fi
wine="$(find_wine)"
[ -n "$wine" ] || fail "no wine loader found after installing $wine_package"

started=$(date +%s)
mkdir -p "$build" || fail "cannot make $build"
build="$(cd "$build" && pwd)"

# Every wine process of this build goes through this wrapper: ctest's test discovery and
# runs, the smoke calls, and the tests' own child processes' parent. The locale makes
# wine read command-line words as UTF-8.
runner="$build/wine-run"
cat >"$runner" <<EOF
#!/bin/sh
export WINEPREFIX='$build/wine-prefix' WINEARCH='$wine_arch' WINEDEBUG=-all
export WINEDLLOVERRIDES='mscoree,mshtml=' LC_ALL=C.UTF-8
unset DISPLAY WAYLAND_DISPLAY
exec '$wine' "\$@"
EOF
chmod +x "$runner"
export WINEPREFIX="$build/wine-prefix" WINEARCH="$wine_arch" WINEDEBUG=-all
wineserver="$(dirname "$wine")/wineserver"
[ -x "$wineserver" ] || wineserver="$(command -v wineserver || true)"

# One server for the whole run instead of one per test process; stopped at the end.
stop_server() { [ -n "$wineserver" ] && WINEPREFIX="$build/wine-prefix" "$wineserver" -k 2>/dev/null; true; }
trap stop_server EXIT

if [ ! -f "$build/wine-prefix/system.reg" ]; then
  say "making the wine prefix"
  WINEDLLOVERRIDES='mscoree,mshtml=' "$runner" wineboot --init >/dev/null 2>&1 ||
    fail "wineboot could not make $build/wine-prefix"
fi
[ -n "$wineserver" ] && "$wineserver" -p >/dev/null 2>&1

say "configuring and building in $build"
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_TOOLCHAIN_FILE="$root/cmake/toolchains/$target.cmake" \
  -DCMAKE_CROSSCOMPILING_EMULATOR="$runner" >"$build/configure.log" 2>&1 ||
  { tail -30 "$build/configure.log"; fail "configure (see $build/configure.log)"; }
cmake --build "$build" -j "$jobs" >"$build/build.log" 2>&1 ||
  { grep -E -A5 'error|FAILED' "$build/build.log" | head -60; fail "build (see $build/build.log)"; }

# The plugin is one file: it exports REALPluginMain alone, undecorated, and imports
# nothing but system DLLs (no libstdc++-6.dll, libgcc_s_*.dll or libwinpthread-1.dll).
dll="$build/libqxjstrings.dll"
[ -f "$dll" ] || fail "no $dll"
exports="$("$triple-objdump" -p "$dll" |
  sed -n '/\[Ordinal\/Name Pointer\] Table/,/^$/p' | sed -n 's/^\s*\[ *[0-9]*\] //p' | tr '\n' ' ')"
[ "$exports" = "REALPluginMain " ] || fail "the DLL exports: ${exports:-nothing}"
for binary in "$build/qxj.exe" "$dll"; do
  imports="$("$triple-objdump" -p "$binary" | sed -n 's/^\s*DLL Name: //p' | tr '\n' ' ')"
  if grep -qiE 'libstdc|libgcc|winpthread' <<<"$imports"; then
    fail "$(basename "$binary") needs the compiler's DLLs: $imports"
  fi
done
say "the DLL exports only REALPluginMain and imports only system DLLs: $imports"

# The smoke calls, byte for byte: text-mode output would add a CR before each LF, and
# arguments taken in the ANSI code page would lose the é.
smoke() {
  local want="$1"; shift
  local got
  got="$("$runner" "$build/qxj.exe" "$@" | od -An -tx1 | tr -d ' \n')"
  [ "$got" = "$want" ] || fail "qxj $* gave bytes $got, not $want"
}
smoke "$(printf 'abcd\n' | od -An -tx1 | tr -d ' \n')" call ConcatBinaryStringsQXJ ab cd
smoke "$(printf 'caf&eacute;\n' | od -An -tx1 | tr -d ' \n')" call EncodingToHTMLQXJ café
smoke "410a420a" call DecodingFromHexQXJ 410A42
say "qxj call ConcatBinaryStringsQXJ ab cd prints abcd; EncodingToHTMLQXJ café prints caf&eacute;"

log="$build/ctest.log"
ctest --test-dir "$build" -j "$jobs" --output-on-failure --timeout 600 >"$log" 2>&1
rc=$?
# Under load a wine process now and then dies before its test's first line (seen here
# twice in a few dozen runs of the suite, a failure in 0.00 s with no output or a crash,
# never the same test twice). Those tests run once more, one at a time: a test that fails
# again fails the run, and the ones that passed on the second run are named.
rerun=""
if [ "$rc" != 0 ]; then
  flaked="$(sed -n 's/^\s*[0-9]* - \(.*\) (\(Failed\|SEGFAULT\|Exception\))$/\1/p' "$log" | tr '\n' ' ')"
  if ctest --test-dir "$build" --rerun-failed --output-on-failure --timeout 600 \
      >"$build/ctest-rerun.log" 2>&1; then
    say "passed when run again: $flaked"
    rc=0
    rerun=" (passed on a second run: $flaked)"
  else
    cat "$build/ctest-rerun.log" >>"$log"
  fi
fi
tests_line="$(grep -E '^[0-9]+% tests passed' "$log" | tail -1)"
grep -E -A200 '^The following tests (FAILED|did not run)' "$log" || true
if [ "$rc" != 0 ]; then
  sed -n '/\*\*\*Failed/,/^$/p' "$log" | head -200
  fail "tests: ${tests_line:-see $log}"
fi
say "$tests_line$rerun in $(( $(date +%s) - started ))s"
