#!/bin/sh
# Installs what the tests need: GoogleTest, which every unit and end-to-end test is built with, and
# the programs that some tests compare against (sox writes real WAV files, libsndfile decodes
# them). Only as root with apt-get and only what is missing. Without sox or libsndfile the tests
# that use them say so and skip; without GoogleTest no test can be built: this says which package
# to install, in one line, and exits with 3, on which the Makefile stops with success.
need=""
[ -f /usr/include/gtest/gtest.h ] || need="$need libgtest-dev"
command -v sox >/dev/null 2>&1 || need="$need sox"
[ -f /usr/include/sndfile.h ] || need="$need libsndfile1-dev"
if [ -n "$need" ]; then
  if [ "$(id -u)" != 0 ] || ! command -v apt-get >/dev/null 2>&1; then
    echo "note: not installing$need (needs root and apt-get); the tests that use sox or libsndfile will skip"
  else
    echo "installing test packages:$need"
    export DEBIAN_FRONTEND=noninteractive
    if ! apt-get install -y -qq $need </dev/null >/tmp/loopmix-peers.log 2>&1; then
      apt-get update -qq </dev/null >>/tmp/loopmix-peers.log 2>&1
      apt-get install -y -qq $need </dev/null >>/tmp/loopmix-peers.log 2>&1 ||
        echo "note: could not install$need; the tests that use sox or libsndfile will skip"
    fi
  fi
fi
if [ ! -f /usr/include/gtest/gtest.h ]; then
  echo "GoogleTest is missing: install the package libgtest-dev (Debian, Ubuntu) or googletest, then run make test again"
  exit 3
fi
exit 0
