# Cross build for 64-bit Windows with Debian's MinGW-w64 (posix threads: std::thread and
# friends), programs linked statically so that they need no MinGW DLLs beside them:
#   cmake -S . -B build-windows -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake \
#         -DLUMO_BUILD_GUI=OFF -DLUMO_BUILD_BENCH=OFF -DLUMO_GTEST_SOURCE_DIR=/usr/src/googletest
# Test programs run under Wine (cmake/wine-run.sh, a prefix of its own in the build folder).
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(LUMO_MINGW_TRIPLE x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${LUMO_MINGW_TRIPLE}-gcc-posix)
set(CMAKE_CXX_COMPILER ${LUMO_MINGW_TRIPLE}-g++-posix)
set(CMAKE_RC_COMPILER ${LUMO_MINGW_TRIPLE}-windres)

# Libraries built for Windows elsewhere (Qt for Windows in its cache folder) are named by
# CMAKE_PREFIX_PATH; they are roots of their own, not folders below the MinGW root.
set(CMAKE_FIND_ROOT_PATH /usr/${LUMO_MINGW_TRIPLE} ${CMAKE_PREFIX_PATH})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# The C++ runtime and winpthread inside every program and DLL.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static")
set(CMAKE_SHARED_LINKER_FLAGS_INIT "-static")

set(CMAKE_CROSSCOMPILING_EMULATOR ${CMAKE_CURRENT_LIST_DIR}/wine-run.sh)
