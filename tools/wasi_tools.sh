#!/bin/sh
# Makes sure the browser build's tools are here: clang and lld for WebAssembly, the WASI C library
# and the C++ library built for it, and (with "node") node to run what they build. Installs what is
# missing from Debian's packages when it runs as root with apt-get; otherwise says what is missing
# and exits with 3, which the Makefile takes as "skipped".
#   tools/wasi_tools.sh         to build build-web/loopmix.wasm (make web)
#   tools/wasi_tools.sh node    and to run it under node (make test-wasm, the bench's row)
set -u
tools="clang++-14 wasm-ld-14"
libraries="/usr/lib/wasm32-wasi/libc.a /usr/lib/wasm32-wasi/libc++.a /usr/lib/wasm32-wasi/libc++abi.a"
packages="clang-14 lld-14 wasi-libc libc++-14-dev-wasm32 libc++abi-14-dev-wasm32
  libclang-rt-14-dev-wasm32"
case "${1:-}" in
  "") ;;
  node)
    tools="$tools node"
    packages="$packages nodejs"
    ;;
  *)
    echo "usage: $0 [node]" >&2
    exit 2
    ;;
esac

builtins() {
  for file in /usr/lib/llvm-14/lib/clang/*/lib/wasi/libclang_rt.builtins-wasm32.a; do
    [ -f "$file" ] && return 0
  done
  return 1
}

missing() {
  for tool in $tools; do
    command -v "$tool" >/dev/null 2>&1 || { echo "$tool"; return; }
  done
  for library in $libraries; do
    [ -f "$library" ] || { echo "$library"; return; }
  done
  builtins || { echo "libclang_rt.builtins-wasm32.a"; return; }
  # The launcher takes WASI's "preview1" by name, which node has had since version 20.
  case " $tools " in
    *" node "*)
      node -e 'new (require("node:wasi").WASI)({version: "preview1"})' >/dev/null 2>&1 ||
        echo "node 20 or later (with node:wasi)"
      ;;
  esac
}

# shellcheck disable=SC2086
[ -z "$(missing)" ] || sh "$(dirname "$0")/install_packages.sh" $packages
gap=$(missing)
if [ -n "$gap" ]; then
  echo "The browser build is skipped: $gap is missing."
  echo "Debian packages:" $packages
  echo "(run as root with apt-get to have them installed)."
  exit 3
fi
exit 0
