#!/bin/sh
# Makes sure a cross build's tools are here: the compiler, what runs its programs, and GoogleTest's
# sources to build for it. Installs what is missing from Debian's packages when it runs as root
# with apt-get; otherwise says what is missing and exits with 3, which the Makefile takes as
# "skipped".
#   tools/cross_tools.sh arm64      64-bit ARM Linux, run under qemu-user
#   tools/cross_tools.sh windows    64-bit Windows (mingw-w64, posix threads), run under wine
set -u
case "${1:-}" in
  arm64)
    tools="aarch64-linux-gnu-g++ qemu-aarch64"
    packages="g++-aarch64-linux-gnu qemu-user googletest"
    ;;
  windows)
    tools="x86_64-w64-mingw32-g++-posix x86_64-w64-mingw32-objdump wine wineserver wineboot"
    packages="g++-mingw-w64-x86-64-posix mingw-w64 wine wine64 googletest"
    ;;
  *)
    echo "usage: $0 arm64|windows" >&2
    exit 2
    ;;
esac

missing() {
  for tool in $tools; do
    command -v "$tool" >/dev/null 2>&1 || { echo "$tool"; return; }
  done
  [ -f /usr/src/googletest/CMakeLists.txt ] || echo "/usr/src/googletest"
}

# shellcheck disable=SC2086
[ -z "$(missing)" ] || sh "$(dirname "$0")/install_packages.sh" $packages
gap=$(missing)
if [ -n "$gap" ]; then
  echo "The $1 build is skipped: $gap is missing (Debian packages: $packages; run as root with"
  echo "apt-get to have them installed)."
  exit 3
fi
exit 0
