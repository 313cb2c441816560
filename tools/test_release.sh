#!/bin/sh
# make test-release: cuts the release of HEAD twice, in two folders of different names, and checks
# that the two give the same bytes; then takes every archive of the first as a user would: unpacks
# it, checks its listing against packaging/listings/ (names, modes, owners, the commit's time) and
# that no file in it names a folder of this machine, and runs the program in it on a short sound,
# whose loops and console bytes must be those of the release's own x86-64 build (ARM64 under
# qemu-user, Windows under wine, the page's program under node's WASI). Each Debian package is
# unpacked into a scratch root and run from there, and lintian checks it where lintian is here.
#   tools/test_release.sh WORK
set -eu
work=${1:?usage: tools/test_release.sh WORK}
top=$(git rev-parse --show-toplevel)
cd "$top"
# The version of the commit that is built, whatever the working tree says.
version=$(git show HEAD:CMakeLists.txt | sed -n 's/^project(loopmix VERSION \([0-9.]*\) .*/\1/p')
name=loopmix-$version
TZ=UTC
LC_ALL=C
export TZ LC_ALL
failures=0
fail() {
  echo "FAILED: $*"
  failures=$((failures + 1))
}

rm -rf "$work"
mkdir -p "$work"
work=$(cd "$work" && pwd)
one=$work/one
two=$work/second-run
started=$(date +%s)
for run in "$one" "$two"; do
  status=0
  sh tools/release.sh "$run/dist" "$run/work" --any-tree || status=$?
  [ $status -eq 0 ] || exit $status
done
echo "test-release: two releases in $(($(date +%s) - started)) s"
SOURCE_DATE_EPOCH=$(git log -1 --format=%ct)
dist=$one/dist

# The same bytes from both runs, file by file.
(cd "$one/dist" && find . | sort) >"$work/files.one"
(cd "$two/dist" && find . | sort) >"$work/files.two"
cmp -s "$work/files.one" "$work/files.two" || fail "the two releases hold different files"
while read -r file; do
  if [ -f "$one/dist/$file" ] && ! cmp -s "$one/dist/$file" "$two/dist/$file"; then
    fail "the two releases differ in $file"
  fi
done <"$work/files.one"

# The fixture, and the loops and console bytes of the release's own build of this machine.
reference=$one/work/linux-x86_64
cmake --build "$reference" --target make_demo_sound >/dev/null
"$reference/make_demo_sound" "$work/pad.wav" 1 2 >/dev/null
# loops FOLDER PROGRAM [LAUNCHER...]: a random WAV loop with a fixed seed and an evenly spaced
# EWS loop, made in FOLDER with its console bytes.
loops() {
  folder=$1
  shift
  mkdir -p "$folder"
  cp "$work/pad.wav" "$folder/"
  (cd "$folder" &&
    SOURCE_DATE_EPOCH=7 "$@" pad.wav loop.wav /S=8192 /T=50 </dev/null >wav.txt &&
    "$@" pad.wav loop.ews /S=5000 /T=20 /R </dev/null >ews.txt)
}
loops "$work/expected" "$reference/loopmix"
# same FOLDER WHAT: the loops in FOLDER are the reference's.
same() {
  for file in LOOP.WAV LOOP.EWS wav.txt ews.txt; do
    cmp -s "$work/expected/$file" "$1/$file" || { fail "$2: $file is not the build's"; return; }
  done
  echo "ok: $2 makes the build's loops"
}
# tried FOLDER WHAT PROGRAM [LAUNCHER...]: runs the packaged program and compares its loops.
tried() {
  folder=$1
  what=$2
  shift 2
  if loops "$folder" "$@"; then same "$folder" "$what"; else fail "$what does not run"; fi
}

# listing KIND FILE: the archive's entries, one a line: mode, owner and name.
listing() {
  case $1 in
    tar) tar --numeric-owner -tvzf "$2" | awk '{ print $1, $2, $6 }' ;;
    zip) unzip -Z "$2" | awk '/^[-d]/ { print $1, $NF }' ;;
    deb) ar t "$2" && dpkg-deb -c "$2" | awk '{ print $1, $2, $6 }' ;;
  esac
}
# entryTimes KIND FILE: the entries' times, which must all be the commit's.
entryTimes() {
  case $1 in
    tar) tar --full-time -tvzf "$2" | awk '{ print $4, $5 }' ;;
    # unzip -ZT writes an entry's time as yyyymmdd.hhmmss; a zip keeps even seconds only.
    zip) unzip -ZT "$2" | awk '/^[-d]/ {
        for (i = 1; i <= NF; i++)
          if (length($i) == 15 && $i ~ /^[0-9]+\.[0-9]+$/) print substr($i, 1, 13)
      }' ;;
    deb) dpkg-deb -c "$2" | awk '{ print $4, $5 }' ;;
  esac | sort -u
}
expectedTime() {
  case $1 in
    tar) date -u -d "@$SOURCE_DATE_EPOCH" '+%Y-%m-%d %H:%M:%S' ;;
    zip) date -u -d "@$SOURCE_DATE_EPOCH" '+%Y%m%d.%H%M' ;;
    deb) date -u -d "@$SOURCE_DATE_EPOCH" '+%Y-%m-%d %H:%M' ;;
  esac
}
# checked KIND FILE LISTING [TARGET]: the listing and the times of one archive.
checked() {
  listing "$1" "$dist/$2" >"$work/$2.listing"
  sed -e "s/@VERSION@/$version/g" -e "s/@TARGET@/${4:-}/g" "packaging/listings/$3" \
    >"$work/$2.expected"
  if diff -u "$work/$2.expected" "$work/$2.listing" >"$work/$2.diff"; then
    echo "ok: $2 holds what it should"
  else
    fail "$2 does not hold what packaging/listings/$3 says:"
    sed 's/^/    /' "$work/$2.diff"
  fi
  [ "$(entryTimes "$1" "$dist/$2")" = "$(expectedTime "$1")" ] ||
    fail "$2 has entries not dated by the last commit: $(entryTimes "$1" "$dist/$2" | tr '\n' ' ')"
}
# pathless FOLDER WHAT: no unpacked file names the checkout or a build folder of this machine.
pathless() {
  leaks=$(grep -rlaF -e "$top" -e "$one" -e "$two" "$1" || true)
  [ -z "$leaks" ] || fail "$2 names a folder of this machine in: $leaks"
}
static() {
  if readelf -d "$1" | grep -q NEEDED; then fail "$2: the program is not static"; fi
}
unpacked=$work/unpacked
mkdir -p "$unpacked"

# The source archive: every file of the commit and nothing else.
tar -xzf "$dist/$name.tar.gz" -C "$unpacked"
git ls-tree -r -t --name-only HEAD | sed "s|^|$name/|" | { echo "$name"; cat; } |
  sort >"$work/source.expected"
tar -tzf "$dist/$name.tar.gz" | sed 's|/$||' | sort >"$work/source.listing"
if cmp -s "$work/source.expected" "$work/source.listing"; then
  echo "ok: $name.tar.gz holds the commit's files"
else
  fail "$name.tar.gz does not hold the commit's files:"
  diff "$work/source.expected" "$work/source.listing" | sed 's/^/    /'
fi
[ "$(entryTimes tar "$dist/$name.tar.gz")" = "$(expectedTime tar)" ] ||
  fail "$name.tar.gz has entries not dated by the last commit"

# The Linux programs: static, run as they are (the ARM one under qemu-user, which needs no
# libraries for a static program).
for target in linux-x86_64 linux-aarch64; do
  archive=$name-$target.tar.gz
  checked tar "$archive" linux.txt "$target"
  tar -xzf "$dist/$archive" -C "$unpacked"
  folder=$unpacked/$name-$target
  pathless "$folder" "$archive"
  static "$folder/loopmix" "$archive"
  head -n 1 "$folder/loopmix.1" | grep -q "\"loopmix $version\"" ||
    fail "$archive: the manual page does not carry $version"
  launcher=
  [ "$target" = linux-aarch64 ] && launcher=qemu-aarch64
  tried "$work/run-$target" "$archive" $launcher "$folder/loopmix"
done

# The Windows program under wine, its documents as text with CRLF line ends. The prefix is the one
# that make test-windows makes and uses.
archive=$name-windows-x86_64.zip
checked zip "$archive" windows.txt
unzip -q "$dist/$archive" -d "$unpacked"
folder=$unpacked/$name-windows-x86_64
pathless "$folder" "$archive"
for text in "$folder"/*.txt; do
  awk '!/\r$/ { bad = 1 } END { exit bad }' "$text" ||
    fail "$archive: ${text##*/} has lines without CRLF"
done
WINEPREFIX=$top/build-windows/wine
WINEDEBUG=-all
WINEDLLOVERRIDES=mscoree,mshtml=
export WINEPREFIX WINEDEBUG WINEDLLOVERRIDES
sh tools/wine_session.sh start
trap 'sh tools/wine_session.sh stop' EXIT
tried "$work/run-windows" "$archive" wine "$folder/loopmix.exe"

# The page's program under node's WASI, as the page runs it.
archive=$name-web.zip
if [ -f "$dist/$archive" ]; then
  checked zip "$archive" web.txt
  unzip -q "$dist/$archive" -d "$unpacked"
  folder=$unpacked/$name-web
  pathless "$folder" "$archive"
  tried "$work/run-web" "$archive" node "$top/tools/wasi_run.mjs" "$folder/loopmix.wasm"
else
  echo "note: no $archive in this release (its tree has no make web); not tested"
fi

# The Debian packages, each unpacked into a root of its own and run from there: dynamic, the arm64
# one under qemu-user with the cross compiler's libraries.
for arch in amd64 arm64; do
  package=loopmix_${version}_$arch.deb
  checked deb "$package" debian.txt
  root=$unpacked/root-$arch
  dpkg -x "$dist/$package" "$root"
  pathless "$root" "$package"
  readelf -d "$root/usr/bin/loopmix" | grep -q 'NEEDED.*libc\.so' ||
    fail "$package: the program is not linked dynamically"
  gzip -dc "$root/usr/share/man/man1/loopmix.1.gz" | head -n 1 | grep -q "\"loopmix $version\"" ||
    fail "$package: the manual page does not carry $version"
  launcher=
  [ "$arch" = arm64 ] && launcher="qemu-aarch64 -L /usr/aarch64-linux-gnu"
  tried "$work/run-$arch" "$package" $launcher "$root/usr/bin/loopmix"
  if command -v lintian >/dev/null 2>&1; then
    # lintian warns that it runs as root, which is where CI runs it.
    tags=$(lintian "$dist/$package" 2>/dev/null || true)
    [ -z "$tags" ] && echo "ok: lintian finds nothing in $package" ||
      fail "lintian on $package: $tags"
  else
    echo "note: lintian is not installed (Debian package lintian); $package is not checked by it"
  fi
done

# The formula and the manifest name the archives that the release made.
sum() {
  sha256sum "$dist/$1" | cut -d' ' -f1
}
grep -q "sha256 \"$(sum "$name.tar.gz")\"" "$dist/packaging/homebrew/loopmix.rb" ||
  fail "the formula's checksum is not the source archive's"
grep -q "InstallerSha256: $(sum "$name-windows-x86_64.zip")" \
  "$dist/packaging/winget/manifests/l/Loopmix/Loopmix/$version/Loopmix.Loopmix.installer.yaml" ||
  fail "the winget manifest's checksum is not the Windows archive's"
(cd "$dist" && sha256sum --quiet -c SHA256SUMS) || fail "SHA256SUMS does not hold"
# The formula's own test, with the Linux archive's program in place of the one it would build.
if command -v ruby >/dev/null 2>&1 && ruby -e 'require "minitest"' 2>/dev/null; then
  ruby tools/formula_check.rb "$dist/packaging/homebrew/loopmix.rb" "$unpacked/$name-linux-x86_64" \
    "$work/formula" || fail "the formula's test fails"
else
  echo "note: ruby is not installed (Debian package ruby); the formula's test is not run"
fi

echo "test-release: $(($(date +%s) - started)) s in all"
if [ $failures -ne 0 ]; then
  echo "test-release: $failures checks failed"
  exit 1
fi
echo "test-release: every archive holds what it should and runs as the build does"
