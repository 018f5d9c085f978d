# mingw-w64.cmake: cross-compiles Pennonix for 64-bit Windows with Debian's
# mingw-w64 (posix-threads variant). Programs and tests are linked
# statically, so pennonix.exe needs no DLL beside it; the Windows tests run
# under wine through scripts/wine.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(PENNONIX_MINGW_PREFIX x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${PENNONIX_MINGW_PREFIX}-gcc-posix)
set(CMAKE_CXX_COMPILER ${PENNONIX_MINGW_PREFIX}-g++-posix)
set(CMAKE_RC_COMPILER ${PENNONIX_MINGW_PREFIX}-windres)

set(CMAKE_FIND_ROOT_PATH /usr/${PENNONIX_MINGW_PREFIX})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

set(CMAKE_EXE_LINKER_FLAGS_INIT "-static -static-libgcc -static-libstdc++")

# Test programs built here run under wine.
set(CMAKE_CROSSCOMPILING_EMULATOR ${CMAKE_CURRENT_LIST_DIR}/../scripts/wine)
