#!/usr/bin/env bash
# Builds the plugin and qxj for every platform this machine can build and writes the
# release twice, dist/qxj-string-tools-VERSION.tar.gz and the same folder as a .zip
# (what Windows and macOS open by themselves): a folder per platform, a MANIFEST with
# the version, the commit and a SHA-256 per file (check it with `sha256sum -c MANIFEST`
# inside the unpacked folder), and a README for the person installing it that gives
# the oldest system each folder runs on (what the build's BinaryBaseline test checks).
# It builds in the same folders as the test runs (build/, build-linux-x86/, ...), so
# after ./test.sh nothing is compiled again. Usage: ./release.sh [PLATFORM...]
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
jobs="$(nproc)"
platforms=("$@")
[ "${#platforms[@]}" -eq 0 ] && platforms=(linux-x86_64 linux-x86 linux-arm64 windows-x86_64 windows-x86)

version="$(sed -n 's/^project(qxj_string_tools VERSION \([0-9.]*\).*/\1/p' "$root/CMakeLists.txt")"
[ -n "$version" ] || { echo "release: no version in CMakeLists.txt" >&2; exit 1; }
commit="$(git -C "$root" rev-parse HEAD 2>/dev/null || echo unknown)"
if [ -n "$(git -C "$root" status --porcelain --untracked-files=no 2>/dev/null)" ]; then
  commit="$commit (with uncommitted changes)"
fi
name="qxj-string-tools-$version"
if ! command -v zip >/dev/null 2>&1; then
  if [ "$(id -u)" = 0 ]; then
    DEBIAN_FRONTEND=noninteractive apt-get install -y -qq -o DPkg::Lock::Timeout=600 zip >/dev/null
  else
    echo "release: zip is not installed (apt-get install zip)" >&2; exit 1
  fi
fi
stage="$root/dist/stage"
rm -rf "$stage" && mkdir -p "$stage/$name"

# The build folder and toolchain of each platform; the cross compilers are the Debian
# packages tests/platforms/run_targets.sh installs.
build_dir() { [ "$1" = linux-x86_64 ] && echo "$root/build" || echo "$root/build-$1"; }
toolchain() {
  [ "$1" = linux-x86_64 ] && return 0
  echo "-DCMAKE_TOOLCHAIN_FILE=$root/cmake/toolchains/$1.cmake"
}

declare -A minimum
for platform in "${platforms[@]}"; do
  dir="$(build_dir "$platform")"
  echo "== $platform"
  # shellcheck disable=SC2046
  cmake -S "$root" -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQXJ_TESTS=ON \
    -DQXJ_SANITIZE=OFF -DQXJ_SANITIZE_THREAD=OFF $(toolchain "$platform") >/dev/null
  cmake --build "$dir" -j "$jobs" --target qxj
  # What the README promises, checked on what goes into the archive.
  ctest --test-dir "$dir" -R '^BinaryBaseline[.](Library|Qxj)$' --no-tests=error \
    --output-on-failure >/dev/null || {
    ctest --test-dir "$dir" -R '^BinaryBaseline[.](Library|Qxj)$' --output-on-failure | grep ': '
    echo "release: $platform needs more of a system than the README says" >&2; exit 1; }
  # The oldest system the build runs on, as CMake worked it out and qxj --version says.
  minimum["$platform"]="$(cat "$dir/minimum-system.txt")"
  prefix="$stage/prefix-$platform"
  cmake --install "$dir" --prefix "$prefix" --component runtime --strip >/dev/null
  mkdir -p "$stage/$name/$platform"
  # The library beside qxj: the folder is self-contained.
  find "$prefix" -type f \( -name '*qxjstrings*' -o -name 'qxj' -o -name 'qxj.exe' \) \
    -exec cp {} "$stage/$name/$platform/" \;
  [ "$(ls "$stage/$name/$platform" | wc -l)" = 2 ] || {
    echo "release: $platform did not give a library and qxj" >&2; exit 1; }
done

macos_target="$(sed -n 's/.*"CMAKE_OSX_DEPLOYMENT_TARGET": *"\([0-9.]*\)".*/\1/p' \
  "$root/CMakePresets.json" | head -1)"

# The table of platform folders, each with what it runs on.
folders() {
  local platform description
  for platform in linux-x86_64 linux-arm64 linux-x86 windows-x86_64 windows-x86; do
    [ -n "${minimum[$platform]:-}" ] || continue
    case "$platform" in
      linux-x86_64) description="libqxjstrings.so  Linux, 64-bit Intel and AMD" ;;
      linux-arm64) description="libqxjstrings.so  Linux, 64-bit ARM" ;;
      linux-x86) description="libqxjstrings.so  Linux, 32-bit x86" ;;
      windows-x86_64) description="libqxjstrings.dll Windows, 64-bit" ;;
      windows-x86) description="libqxjstrings.dll Windows, 32-bit" ;;
    esac
    printf '  %-16s %s\n  %-16s %-17s runs on %s\n' "$platform/" "$description" "" "" \
      "${minimum[$platform]}"
  done
}

cat > "$stage/$name/README.txt" <<TEXT
QXJ String Tools $version
=========================

A string-tools plugin: one shared library that registers 47 global methods with the
host. Each folder holds the library for one platform and \`qxj\`, a command-line host
that loads it, for trying the methods without the development environment.

$(folders)

Install: copy the library for each platform you build for into the folder your host
takes plugins from. The library is one file that needs nothing but the system's own
libraries: on Linux the C library (glibc) alone, no C++ runtime; on Windows no runtime
DLLs (KERNEL32 and the system's msvcrt.dll only). qxj is built the same way, so it can
be copied to a server as it is. The library exports one function, REALPluginMain.
\`qxj --version\` prints the oldest system its folder runs on.

Check the download first, in this folder:

  sha256sum -c MANIFEST

Try a method (Linux; on Windows run qxj.exe the same way). qxj loads the library beside
it unless --plugin or QXJ_PLUGIN names another:

  ./linux-x86_64/qxj call ConcatBinaryStringsQXJ ab cd

prints abcd. \`qxj --help\` lists the argument forms, \`qxj list\` the methods.

RandomBytesStringQXJ gives pseudo-random bytes: never use them for keys, tokens or
passwords.

There is no macOS build in this archive: macOS is built on a Mac with the
macos-universal CMake preset (see docs/PLATFORMS.md in the sources), and runs on
macOS $macos_target or later, the deployment target the preset sets.
TEXT

{
  echo "# QXJ String Tools $version, commit $commit"
  echo "# One line per file: SHA-256, then platform/file. Check with: sha256sum -c MANIFEST"
  (cd "$stage/$name" && find . -mindepth 2 -type f | sed 's|^\./||' | LC_ALL=C sort | xargs sha256sum)
} > "$stage/$name/MANIFEST"

mkdir -p "$root/dist"
archive="$root/dist/$name.tar.gz"
zip_archive="$root/dist/$name.zip"
rm -f "$archive" "$zip_archive"
tar -C "$stage" -czf "$archive" --owner=0 --group=0 "$name"
(cd "$stage" && zip -qrX "$zip_archive" "$name")
# Each archive unpacked afresh must pass its own MANIFEST.
for unpack in "tar -xzf $archive" "unzip -q $zip_archive"; do
  rm -rf "$stage/check" && mkdir -p "$stage/check"
  (cd "$stage/check" && $unpack && cd "$name" && sha256sum --quiet --strict -c MANIFEST) || {
    echo "release: the MANIFEST check failed after: $unpack" >&2; exit 1; }
done
rm -rf "$stage"
echo "release: $archive and $zip_archive (${platforms[*]})"
