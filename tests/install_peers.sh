#!/bin/sh
# Installs the programs that some tests compare against (sox writes real WAV files, libsndfile
# decodes them). Only as root with apt-get and only what is missing; otherwise those tests say
# what is missing and skip.
need=""
command -v sox >/dev/null 2>&1 || need="$need sox"
[ -f /usr/include/sndfile.h ] || need="$need libsndfile1-dev"
[ -z "$need" ] && exit 0
if [ "$(id -u)" != 0 ] || ! command -v apt-get >/dev/null 2>&1; then
  echo "note: not installing$need (needs root and apt-get); the tests that use them will skip"
  exit 0
fi
echo "installing test peers:$need"
export DEBIAN_FRONTEND=noninteractive
if ! apt-get install -y -qq $need </dev/null >/tmp/loopmix-peers.log 2>&1; then
  apt-get update -qq </dev/null >>/tmp/loopmix-peers.log 2>&1
  apt-get install -y -qq $need </dev/null >>/tmp/loopmix-peers.log 2>&1 ||
    echo "note: could not install$need; the tests that use them will skip"
fi
exit 0
