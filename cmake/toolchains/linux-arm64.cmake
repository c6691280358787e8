# Linux on ARM64 with Debian's cross compiler (g++-aarch64-linux-gnu); the programs run
# under qemu-user. Debian's cross C library has no iconv charset modules, so the
# emulator points GCONV_PATH at those of libc6:arm64, and LD_LIBRARY_PATH at the cross
# libraries so that one C library is loaded.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR aarch64)
set(CMAKE_C_COMPILER aarch64-linux-gnu-gcc)
set(CMAKE_CXX_COMPILER aarch64-linux-gnu-g++)
set(CMAKE_LIBRARY_ARCHITECTURE aarch64-linux-gnu)

# The cross sysroot, then the multiarch folders of Debian's :arm64 packages
# (libbenchmark-dev:arm64 lives there).
set(CMAKE_FIND_ROOT_PATH /usr/aarch64-linux-gnu /)
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# -E sets the variables for the emulated program only, not for qemu itself.
set(CMAKE_CROSSCOMPILING_EMULATOR qemu-aarch64 -L /usr/aarch64-linux-gnu
  -E GCONV_PATH=/usr/lib/aarch64-linux-gnu/gconv
  -E LD_LIBRARY_PATH=/usr/aarch64-linux-gnu/lib)
