# Windows x86 (32-bit) with mingw-w64, run here under 32-bit wine.
set(CMAKE_SYSTEM_PROCESSOR x86)
set(QXJ_MINGW_TRIPLE i686-w64-mingw32)
include(${CMAKE_CURRENT_LIST_DIR}/mingw-w64.cmake)

# SSE2 arithmetic: with x87 code, doubles are computed (and can be returned) in
# extended precision, and results would differ in their last bits from every other
# target.
set(CMAKE_C_FLAGS_INIT "-msse2 -mfpmath=sse")
set(CMAKE_CXX_FLAGS_INIT "-msse2 -mfpmath=sse")
