# Cross-build for 32-bit Windows (i686), the build that ships first:
#
#   cmake -G Ninja -S . -B build/win32 -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-i686.cmake
set(CMAKE_SYSTEM_PROCESSOR i686)
set(TAVIREL_MINGW_TRIPLE i686-w64-mingw32)
set(TAVIREL_WINE_ARCH win32)
include(${CMAKE_CURRENT_LIST_DIR}/mingw.cmake)
