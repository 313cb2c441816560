# 64-bit Windows with the mingw-w64 cross compiler of Debian (packages g++-mingw-w64-x86-64-posix
# and mingw-w64; wine to run what it builds here):
#   cmake -S . -B build-windows -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64.cmake
# `make windows` does that and builds build-windows/loopmix.exe; `make test-windows` builds the
# unit tests with GoogleTest from its Debian source package and runs them, and the end-to-end
# tests, under wine. The posix threads model is the one whose C++ library has std::thread and
# std::mutex, which GoogleTest needs.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(CMAKE_C_COMPILER x86_64-w64-mingw32-gcc-posix)
set(CMAKE_CXX_COMPILER x86_64-w64-mingw32-g++-posix)
set(CMAKE_RC_COMPILER x86_64-w64-mingw32-windres)

# The cross compiler's own headers and libraries; programs (the build's tools) come from the host.
set(CMAKE_FIND_ROOT_PATH /usr/x86_64-w64-mingw32)
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# ctest runs the test programs, and lists their tests, through wine.
set(CMAKE_CROSSCOMPILING_EMULATOR wine)
