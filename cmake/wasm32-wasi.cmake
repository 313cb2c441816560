# WebAssembly for WASI (preview 1) with Debian's clang, lld and WASI libraries (packages clang-14,
# lld-14, wasi-libc, libc++-14-dev-wasm32, libc++abi-14-dev-wasm32, libclang-rt-14-dev-wasm32;
# node to run what it builds here):
#   cmake -S . -B build-web -DCMAKE_TOOLCHAIN_FILE=cmake/wasm32-wasi.cmake
# `make web` does that and builds build-web/loopmix.wasm; `make test-wasm` runs the end-to-end
# tests with it under node (tools/wasi_run.mjs). Debian puts the WASI headers and libraries under
# /usr/include/wasm32-wasi and /usr/lib/wasm32-wasi, which clang finds from the sysroot /usr.
set(CMAKE_SYSTEM_NAME WASI)
set(CMAKE_SYSTEM_PROCESSOR wasm32)
list(APPEND CMAKE_MODULE_PATH ${CMAKE_CURRENT_LIST_DIR})  # Platform/WASI.cmake

set(LOOPMIX_WASI_TARGET wasm32-wasi)
set(CMAKE_C_COMPILER clang-14)
set(CMAKE_CXX_COMPILER clang++-14)
set(CMAKE_C_COMPILER_TARGET ${LOOPMIX_WASI_TARGET})
set(CMAKE_CXX_COMPILER_TARGET ${LOOPMIX_WASI_TARGET})
set(CMAKE_SYSROOT /usr)

set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# ctest runs the programs it builds under node.
set(CMAKE_CROSSCOMPILING_EMULATOR node ${CMAKE_CURRENT_LIST_DIR}/../tools/wasi_run.mjs)
