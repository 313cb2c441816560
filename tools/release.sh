#!/bin/sh
# Cuts a release of the last commit into OUTPUT: the source archive, the program's archives for
# Linux (x86-64, ARM64), Windows and the browser page, the Debian packages for amd64 and arm64, the
# Homebrew formula and the winget manifests filled in for these archives, and SHA256SUMS.
#   tools/release.sh OUTPUT WORK [--any-tree]
# Everything is built in WORK from `git archive` of HEAD, never from the working tree, and with the
# last commit's time as SOURCE_DATE_EPOCH, so that two runs give the same bytes wherever they run.
# A release is cut from a clean tree only; --any-tree (make test-release) builds HEAD all the same.
# RELEASE_URL is where the archives will be published (the formula and the manifests point there);
# JOBS the builds' parallel jobs.
set -eu
output=${1:?usage: tools/release.sh OUTPUT WORK [--any-tree]}
work=${2:?usage: tools/release.sh OUTPUT WORK [--any-tree]}
anyTree=${3:-}
top=$(git rev-parse --show-toplevel)
cd "$top"

if [ "$anyTree" != "--any-tree" ] && [ -n "$(git status --porcelain)" ]; then
  echo "release: the working tree has changes that are not committed:" >&2
  git status --short >&2
  echo "release: a release is cut from a commit; commit or stash them, then make release again" >&2
  exit 1
fi
if [ -n "$(git status --porcelain)" ]; then
  echo "release: building HEAD ($(git rev-parse --short HEAD)); uncommitted changes are not in it"
fi

# The version of the commit that is built, whatever the working tree says.
version=$(git show HEAD:CMakeLists.txt | sed -n 's/^project(loopmix VERSION \([0-9.]*\) .*/\1/p')
[ -n "$version" ] || { echo "release: no version in CMakeLists.txt's project()" >&2; exit 1; }
SOURCE_DATE_EPOCH=$(git log -1 --format=%ct)
export SOURCE_DATE_EPOCH
TZ=UTC
LC_ALL=C
export TZ LC_ALL
jobs=${JOBS:-$(nproc 2>/dev/null || echo 2)}
generator=$(command -v ninja >/dev/null 2>&1 && echo Ninja || echo "Unix Makefiles")
releaseUrl=${RELEASE_URL:-https://loopmix.example.org/releases/$version}
name=loopmix-$version

# Without a tool (and no way to install it) the release says what is missing and stops with 3,
# which the Makefile takes as "skipped".
sh tools/release_tools.sh || exit $?
sh tools/cross_tools.sh arm64 || exit $?
sh tools/cross_tools.sh windows || exit $?
sh tools/wasi_tools.sh node || exit $?

rm -rf "$output" "$work"
mkdir -p "$output" "$work"
output=$(cd "$output" && pwd)
work=$(cd "$work" && pwd)

# The source archive, and the tree that every build starts from.
git archive --format=tar --prefix="$name/" HEAD | gzip -9n >"$output/$name.tar.gz"
tar -xzf "$output/$name.tar.gz" -C "$work"
source=$work/$name
# The page's tools, and its packages installed into that tree exactly as its lock file has them.
sh "$source/tools/web_tools.sh" page || exit $?

# Neither the source's nor the build's folder stays in what is built.
prefixMaps() {
  echo "-ffile-prefix-map=$source=$name -ffile-prefix-map=$work/$1=."
}

# build FOLDER [cmake option...]: configures and builds the program alone (no tests).
build() {
  folder=$1
  shift
  echo "release: building $folder"
  cmake -S "$source" -B "$work/$folder" -G "$generator" -DCMAKE_BUILD_TYPE=Release \
    -DLOOPMIX_TESTS=OFF "$@" >"$work/$folder.log" 2>&1 &&
    cmake --build "$work/$folder" -j "$jobs" --target loopmix >>"$work/$folder.log" 2>&1 ||
    { cat "$work/$folder.log" >&2; echo "release: the build $folder failed" >&2; exit 1; }
}
arm64=-DCMAKE_TOOLCHAIN_FILE=$source/cmake/aarch64-linux-gnu.cmake
windows=-DCMAKE_TOOLCHAIN_FILE=$source/cmake/mingw-w64.cmake
build linux-x86_64 "-DCMAKE_CXX_FLAGS=$(prefixMaps linux-x86_64)"
build linux-aarch64 "$arm64" "-DCMAKE_CXX_FLAGS=$(prefixMaps linux-aarch64)"
build windows-x86_64 "$windows" "-DCMAKE_CXX_FLAGS=$(prefixMaps windows-x86_64)"
for folder in linux-x86_64 linux-aarch64; do
  if readelf -d "$work/$folder/loopmix" | grep -q NEEDED; then
    echo "release: $folder/loopmix is not static (is the C library's static archive there?)" >&2
    exit 1
  fi
done

# The Debian packages: dynamic, hardened as Debian builds, through CPack. dpkg-shlibdeps sees only
# this machine's libraries, so the arm64 package takes the amd64 package's Depends (the same code
# and the same compiler release against the same C library).
debian() {
  arch=$1
  shift
  flags() { DEB_HOST_ARCH=$arch DEB_BUILD_MAINT_OPTIONS=hardening=+all dpkg-buildflags --get "$1"; }
  build "deb-$arch" -DLOOPMIX_STATIC=OFF -DLOOPMIX_DEBIAN_PACKAGE=ON \
    "-DCMAKE_CXX_FLAGS=$(flags CXXFLAGS) $(flags CPPFLAGS) $(prefixMaps "deb-$arch")" \
    "-DCMAKE_EXE_LINKER_FLAGS=$(flags LDFLAGS)" "$@"
  cmake --build "$work/deb-$arch" -j "$jobs" --target debian_documents >/dev/null
  (cd "$work/deb-$arch" && cpack -G DEB >>"$work/deb-$arch.log" 2>&1) ||
    { cat "$work/deb-$arch.log" >&2; echo "release: cpack failed for $arch" >&2; exit 1; }
  cp "$work/deb-$arch/packages/loopmix_${version}_$arch.deb" "$output/"
}
debian amd64
depends=$(dpkg-deb -f "$output/loopmix_${version}_amd64.deb" Depends)
debian arm64 "$arm64" "-DLOOPMIX_DEB_DEPENDS=$depends"

# stage FOLDER: an archive's folder, its files given fixed modes and the commit's time; then
# tar.gz or zip packs it with sorted names, no owner and no time of this run.
stage() {
  find "$1" -type d -exec chmod 755 {} + -o -type f -exec chmod go-w,a+r {} +
  find "$1" -exec touch -h -d "@$SOURCE_DATE_EPOCH" {} +
}
packTar() {
  (cd "$work/stage" && tar --sort=name --mtime="@$SOURCE_DATE_EPOCH" --owner=0 --group=0 \
    --numeric-owner --format=gnu -cf - "$1") | gzip -9n >"$output/$1.tar.gz"
}
packZip() {
  python3 "$top/tools/release_zip.py" "$output/$1.zip" "$work/stage" "$1"
}
manualText() {
  groff -t -man -Tascii -P-c -P-b -P-u "$work/linux-x86_64/loopmix.1"
}
crlf() {
  sed 's/$/\r/' "$1" >"$2"
}
mkdir -p "$work/stage"

for target in linux-x86_64 linux-aarch64; do
  folder=$work/stage/$name-$target
  mkdir -p "$folder"
  strip=strip
  [ "$target" = linux-aarch64 ] && strip=aarch64-linux-gnu-strip
  $strip -o "$folder/loopmix" "$work/$target/loopmix"
  cp "$work/$target/loopmix.1" "$source/README.md" "$source/LICENSE" "$source/NEWS" "$folder/"
  libc=libc6
  [ "$target" = linux-aarch64 ] && libc=libc6-arm64-cross
  sh "$source/tools/runtime_notices.sh" loopmix $libc >"$folder/THIRD-PARTY"
  chmod 755 "$folder/loopmix"
  stage "$folder"
  packTar "$name-$target"
done

folder=$work/stage/$name-windows-x86_64
mkdir -p "$folder"
x86_64-w64-mingw32-strip -o "$folder/loopmix.exe" "$work/windows-x86_64/loopmix.exe"
crlf "$source/README.md" "$folder/README.txt"
crlf "$source/LICENSE" "$folder/LICENSE.txt"
crlf "$source/NEWS" "$folder/NEWS.txt"
sh "$source/tools/runtime_notices.sh" loopmix.exe mingw-w64-common >"$work/third-party.txt"
crlf "$work/third-party.txt" "$folder/THIRD-PARTY.txt"
manualText >"$work/loopmix.txt"
crlf "$work/loopmix.txt" "$folder/loopmix.txt"
stage "$folder"
packZip "$name-windows-x86_64"

# The browser page, as `make web` assembles it, built from the same tree.
echo "release: building the page"
make -C "$source" --no-print-directory web JOBS="$jobs" \
  "CMAKE_ARGS=-DCMAKE_CXX_FLAGS='$(prefixMaps build-web)'" >"$work/web.log" 2>&1 ||
  { cat "$work/web.log" >&2; echo "release: make web failed" >&2; exit 1; }
[ -f "$source/build-web/page/index.html" ] ||
  { cat "$work/web.log" >&2; echo "release: make web made no page in build-web/page" >&2; exit 1; }
folder=$work/stage/$name-web
cp -R "$source/build-web/page" "$folder"
stage "$folder"
packZip "$name-web"

# The formula and the manifests, with the archives' addresses and checksums.
sha() {
  sha256sum "$output/$1" | cut -d' ' -f1
}
fill() {
  mkdir -p "$(dirname "$2")"
  sed -e "s|@VERSION@|$version|g" -e "s|@RELEASE_URL@|$releaseUrl|g" \
    -e "s|@SOURCE_SHA256@|$(sha "$name.tar.gz")|g" \
    -e "s|@WINDOWS_SHA256@|$(sha "$name-windows-x86_64.zip")|g" \
    -e "s|@RELEASE_DATE@|$(date -u -d "@$SOURCE_DATE_EPOCH" +%Y-%m-%d)|g" "$1" >"$2"
}
fill "$source/packaging/homebrew/loopmix.rb.in" "$output/packaging/homebrew/loopmix.rb"
winget=$output/packaging/winget/manifests/l/Loopmix/Loopmix/$version
for manifest in Loopmix.Loopmix.yaml Loopmix.Loopmix.installer.yaml \
  Loopmix.Loopmix.locale.en-US.yaml; do
  fill "$source/packaging/winget/$manifest.in" "$winget/$manifest"
done

(cd "$output" && find . -maxdepth 1 -type f ! -name SHA256SUMS | sed 's|^\./||' | sort |
  xargs sha256sum >SHA256SUMS)
echo "release: $name in $output"
for file in "$output"/*; do
  if [ -f "$file" ]; then
    printf '  %-44s %9s bytes\n' "${file##*/}" "$(wc -c <"$file")"
  fi
done
