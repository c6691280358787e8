#!/usr/bin/env bash
# Prints the processor levels this machine can run, by the names QXJ_SIMD takes, on one
# line: what the scripts loop over to run something at every level. With an architecture
# name (as uname -m gives it), the levels of that architecture, for an emulated target.
set -euo pipefail
case "${1:-$(uname -m)}" in
  x86_64 | i?86)
    levels="plain sse2"
    grep -qw ssse3 /proc/cpuinfo && levels="$levels ssse3"
    grep -qw ssse3 /proc/cpuinfo && grep -qw avx2 /proc/cpuinfo && levels="$levels avx2"
    ;;
  aarch64 | arm64) levels="plain neon" ;;
  *) levels="plain" ;;
esac
echo "$levels"
