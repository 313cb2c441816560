#!/bin/sh
# Installs Debian packages when it can: as root, with apt-get, never asking (no standard input), and
# waiting for a package database that another run holds. Where it cannot, it does nothing: the
# caller looks for what is still missing and says so.
#   sh tools/install_packages.sh PACKAGE...
[ $# -gt 0 ] || exit 0
[ "$(id -u)" -eq 0 ] && command -v apt-get >/dev/null 2>&1 || exit 0
echo "Installing $*"
export DEBIAN_FRONTEND=noninteractive
install() {
  apt-get install -y -q -o DPkg::Lock::Timeout=600 "$@" </dev/null >/dev/null 2>&1
}
install "$@" || { apt-get update -q </dev/null >/dev/null 2>&1 && install "$@"; }
exit 0
