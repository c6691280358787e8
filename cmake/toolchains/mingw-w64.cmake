# What the two Windows toolchain files share: mingw-w64 (the POSIX-threads flavour, for
# std::thread) for the triple they set in QXJ_MINGW_TRIPLE, run here under wine.
# Everything is linked statically, so the plugin and each program are one file that
# needs nothing beyond the system DLLs.
if(NOT QXJ_MINGW_TRIPLE)
  message(FATAL_ERROR "not a toolchain file: use windows-x86_64.cmake or windows-x86.cmake")
endif()
set(CMAKE_SYSTEM_NAME Windows)

set(CMAKE_C_COMPILER ${QXJ_MINGW_TRIPLE}-gcc-posix)
set(CMAKE_CXX_COMPILER ${QXJ_MINGW_TRIPLE}-g++-posix)
set(CMAKE_RC_COMPILER ${QXJ_MINGW_TRIPLE}-windres)

set(CMAKE_FIND_ROOT_PATH /usr/${QXJ_MINGW_TRIPLE})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# libgcc, libstdc++ and winpthread go into every binary: a plugin that needed
# libstdc++-6.dll beside it could not be dropped into an application as one file.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static -static-libgcc -static-libstdc++")
set(CMAKE_SHARED_LINKER_FLAGS_INIT "-static -static-libgcc -static-libstdc++")
set(CMAKE_MODULE_LINKER_FLAGS_INIT "-static -static-libgcc -static-libstdc++")
