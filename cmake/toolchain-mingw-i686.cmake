# Cross build for 32-bit Windows with Debian's mingw-w64 (i686, POSIX thread model).
#   cmake -S . -B build/win32 -G Ninja -DCMAKE_TOOLCHAIN_FILE=cmake/toolchain-mingw-i686.cmake
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86)

set(TWINCOUNT_MINGW_TRIPLE i686-w64-mingw32)
# The -posix compilers: std::thread, std::mutex and friends need the POSIX thread model
# (winpthreads); the -win32 ones lack them in this GCC.
set(CMAKE_C_COMPILER ${TWINCOUNT_MINGW_TRIPLE}-gcc-posix)
set(CMAKE_CXX_COMPILER ${TWINCOUNT_MINGW_TRIPLE}-g++-posix)
set(CMAKE_RC_COMPILER ${TWINCOUNT_MINGW_TRIPLE}-windres)

# Look for libraries and headers only in the target's sysroot, programs only on the host.
set(CMAKE_FIND_ROOT_PATH /usr/${TWINCOUNT_MINGW_TRIPLE})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# A fully static link puts libgcc, libstdc++ and winpthreads inside each .exe, so a program
# needs no DLL beyond the system's own (the Windows import libraries stay imports).
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static")
set(CMAKE_SHARED_LINKER_FLAGS_INIT "-static-libgcc -static-libstdc++")
set(CMAKE_MODULE_LINKER_FLAGS_INIT "-static-libgcc -static-libstdc++")

# Lets ctest (and gtest_discover_tests) start the .exe files under Wine, in the prefix the test
# script made (WINEPREFIX) or else in <build>/wine-prefix, made on first use.
get_filename_component(TWINCOUNT_WINE_ENV "${CMAKE_CURRENT_LIST_DIR}/../scripts/wine-env.sh"
                       ABSOLUTE)
set(CMAKE_CROSSCOMPILING_EMULATOR "${TWINCOUNT_WINE_ENV};emulate;${CMAKE_BINARY_DIR}")
