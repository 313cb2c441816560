#!/bin/sh
# Writes the notices of the runtime libraries that a static program carries inside it:
#   tools/runtime_notices.sh PROGRAM PACKAGE... >NOTICES
# Each PACKAGE is the Debian package the library was linked from; its copyright file says who holds
# what and under which terms, as that package's maintainers have worked it out, and the common
# licences it names are added in full (an LGPL library's users are owed the licence's own text).
# Without a package's copyright file (not a Debian machine) its notice is named as missing, so that
# a release never goes out with a notice silently left out.
set -eu
program=${1:?usage: tools/runtime_notices.sh PROGRAM PACKAGE...}
shift
cat <<TEXT
$program is linked statically: it holds parts of the runtime libraries below, whose copyright
and licence terms follow, as their Debian packages state them. LOOPMIX itself is under the MIT
licence (LICENSE). The release's source archive builds the program again, against these libraries
or others (cmake -DLOOPMIX_STATIC=OFF links it dynamically), which is what the GNU Lesser General
Public License asks for a program that is linked with such a library.
TEXT
licences=""
for package in "$@"; do
  copyright=/usr/share/doc/$package/copyright
  version=$(dpkg-query -W -f='${Version}' "$package" 2>/dev/null || echo "not installed")
  printf '\n==== %s %s ====\n\n' "$package" "$version"
  if [ -f "$copyright" ]; then
    cat "$copyright"
    licences="$licences $(grep -o '/usr/share/common-licenses/[A-Za-z0-9.-]*' "$copyright" |
      sed 's|.*/||' | tr '\n' ' ')"
  else
    echo "release: no $copyright here; its notice is missing" >&2
    exit 1
  fi
done
for licence in $(printf '%s\n' $licences | sed 's/[.]$//' | sort -u); do
  [ -f "/usr/share/common-licenses/$licence" ] || continue
  printf '\n==== %s, the licence named above ====\n\n' "$licence"
  cat "/usr/share/common-licenses/$licence"
done
