#!/bin/sh
# Makes sure the release's own tools are here (the cross compilers are tools/cross_tools.sh's):
# python3 (the zip archives), groff (the manual as text for Windows), dpkg-dev (Debian's build
# flags and dpkg-shlibdeps), and, for make test-release, lintian, unzip and ruby (the Homebrew
# formula's test). Installs what is missing from Debian's packages as root with apt-get; otherwise
# names it and exits with 3. A missing lintian or ruby only makes its check skip.
set -u
need=""
command -v python3 >/dev/null 2>&1 || need="$need python3"
command -v groff >/dev/null 2>&1 || need="$need groff-base"
command -v dpkg-buildflags >/dev/null 2>&1 || need="$need dpkg-dev"
command -v lintian >/dev/null 2>&1 || need="$need lintian"
command -v unzip >/dev/null 2>&1 || need="$need unzip"
command -v ruby >/dev/null 2>&1 || need="$need ruby"
# shellcheck disable=SC2086
sh "$(dirname "$0")/install_packages.sh" $need
gap=""
for tool in python3 groff dpkg-buildflags dpkg-shlibdeps unzip; do
  command -v $tool >/dev/null 2>&1 || gap="$gap $tool"
done
if [ -n "$gap" ]; then
  echo "The release needs$gap (Debian packages python3, groff-base, dpkg-dev, unzip; run as root"
  echo "with apt-get to have them installed)."
  exit 3
fi
exit 0
