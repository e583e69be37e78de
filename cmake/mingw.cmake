# What the two Windows toolchain files share: Debian's MinGW-w64 compilers for
# TAVIREL_MINGW_TRIPLE, a static C++ runtime, and Wine of TAVIREL_WINE_ARCH
# (win32 or win64) to run what is built. Included by mingw-i686.cmake and
# mingw-x86_64.cmake, which set those two variables first.
#
# Executables link libgcc, libstdc++ and winpthread statically, so they import
# only Windows' own DLLs. CTest runs cross-built executables under Wine through
# tools/wine-run, with a private prefix and display under the build directory.

set(CMAKE_SYSTEM_NAME Windows)

# The -posix threading variant: the default -win32 one lacks std::mutex and
# std::thread, which GoogleTest needs.
set(CMAKE_C_COMPILER ${TAVIREL_MINGW_TRIPLE}-gcc-posix)
set(CMAKE_CXX_COMPILER ${TAVIREL_MINGW_TRIPLE}-g++-posix)
set(CMAKE_RC_COMPILER ${TAVIREL_MINGW_TRIPLE}-windres)

# Headers and libraries come from the MinGW sysroot only; build tools from the host.
set(CMAKE_FIND_ROOT_PATH /usr/${TAVIREL_MINGW_TRIPLE})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# -static: no libgcc_s/libstdc++/libwinpthread DLLs beside the exe.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static")
set(CMAKE_SHARED_LINKER_FLAGS_INIT "-static")
set(CMAKE_MODULE_LINKER_FLAGS_INIT "-static")

# Which Wine runs the build's programs; tools/wine-env reads it back from the
# cache when it is not told.
set(TAVIREL_WINE_ARCH ${TAVIREL_WINE_ARCH} CACHE INTERNAL "Wine architecture of this build")

# Run cross-built programs (CTest, gtest_discover_tests, add_custom_command on a
# target) under Wine. A project may set its own emulator before project().
if(NOT DEFINED CMAKE_CROSSCOMPILING_EMULATOR)
  get_filename_component(_tavirel_root "${CMAKE_CURRENT_LIST_DIR}/.." ABSOLUTE)
  set(CMAKE_CROSSCOMPILING_EMULATOR
      "${_tavirel_root}/tools/wine-run;--build;${CMAKE_BINARY_DIR};--arch;${TAVIREL_WINE_ARCH}")
  unset(_tavirel_root)
endif()
