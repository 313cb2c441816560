#!/bin/sh
# Makes sure the web page's tools are here: node and npm with the page's packages (web/node_modules,
# exactly as web/package-lock.json has them), and for the browser test also Debian's chromium,
# python3's web server and sox with MP3. Installs what is missing from Debian's packages when it
# runs as root with apt-get; otherwise says what is missing and exits with 3, which the Makefile
# takes as "skipped".
#   tools/web_tools.sh page       the page's assembly
#   tools/web_tools.sh browser    the page's test in a headless browser
set -u
case "${1:-}" in
  page)
    tools="node npm"
    packages="nodejs npm"
    ;;
  browser)
    tools="node npm chromium python3 sox"
    packages="nodejs npm chromium python3 sox libsox-fmt-mp3"
    ;;
  *)
    echo "usage: $0 page|browser" >&2
    exit 2
    ;;
esac

missing() {
  for tool in $tools; do
    command -v "$tool" >/dev/null 2>&1 || { echo "$tool"; return; }
  done
  # sox names the formats it can write; without its MP3 module the converted-sound test has no file.
  if [ "$1" = browser ] && ! sox -h 2>/dev/null | grep -q '^AUDIO FILE FORMATS:.* mp3 '; then
    echo "sox's MP3 format"
  fi
}

# shellcheck disable=SC2086
[ -z "$(missing "$1")" ] || sh "$(dirname "$0")/install_packages.sh" $packages
gap=$(missing "$1")
if [ -n "$gap" ]; then
  echo "The web $1 step is skipped: $gap is missing (Debian packages: $packages; run as root with"
  echo "apt-get to have them installed)."
  exit 3
fi

# The page's packages, again only when the lock file has changed since they were installed.
web=$(dirname "$0")/../web
if [ ! -f "$web/node_modules/.package-lock.json" ] ||
  [ "$web/package-lock.json" -nt "$web/node_modules/.package-lock.json" ]; then
  (cd "$web" && npm ci --no-audit --no-fund --loglevel=error) || {
    echo "The web $1 step is skipped: npm could not install the page's packages (web/package-lock.json)."
    exit 3
  }
fi
exit 0
