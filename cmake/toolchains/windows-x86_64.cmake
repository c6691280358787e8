# Windows x86-64 with mingw-w64, run here under 64-bit wine.
set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(QXJ_MINGW_TRIPLE x86_64-w64-mingw32)
include(${CMAKE_CURRENT_LIST_DIR}/mingw-w64.cmake)
