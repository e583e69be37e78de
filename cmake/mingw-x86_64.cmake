# Cross-build for 64-bit Windows (x86_64), the twin of the 32-bit build:
#
#   cmake -G Ninja -S . -B build/win64 -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-x86_64.cmake
set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(TAVIREL_MINGW_TRIPLE x86_64-w64-mingw32)
set(TAVIREL_WINE_ARCH win64)
include(${CMAKE_CURRENT_LIST_DIR}/mingw.cmake)
