#!/bin/sh
# Runs the examples of the README and of the manual page as a user would type them, in a scratch
# folder that holds the sounds they name, with the program under test as `loopmix` on PATH: every
# command of the README's indented blocks (but `make` and the usage line), its "Example:" line
# and every command of the manual page's EXAMPLES. Each must end with exit status 0; the worked
# example's screen (what a terminal shows once the progress lines have overwritten each other)
# must be the one the README shows, and the batch must leave a loop of every sound in loops/.
#   readme_examples.sh README.md MANUAL_PAGE MAKE_DEMO_SOUND PROGRAM
# LOOPMIX_PROGRAM and LOOPMIX_LAUNCHER choose another program and what starts it, as for the
# end-to-end tests. Without sox on PATH its examples copy their input to their output instead, so
# that the commands after them still find their sounds.
set -u
readme=$1
manual=$2
generator=$3
program=${LOOPMIX_PROGRAM:-$4}
launcher=${LOOPMIX_LAUNCHER:-}
# The examples run in a folder of their own: every name given here is taken from where we are.
absolute() {
  case $1 in
    /*) printf '%s\n' "$1" ;;
    *) printf '%s\n' "$PWD/$1" ;;
  esac
}
readme=$(absolute "$readme")
manual=$(absolute "$manual")
generator=$(absolute "$generator")
program=$(absolute "$program")

scratch=$(mktemp -d "${TMPDIR:-/tmp}/loopmix-examples-XXXXXX") || exit 1
trap 'rm -rf "$scratch"' EXIT
mkdir "$scratch/bin" "$scratch/work"
# The launcher's words stay separate words, as the end-to-end tests split them.
printf '#!/bin/sh\nexec %s "%s" "$@"\n' "$launcher" "$program" >"$scratch/bin/loopmix"
chmod +x "$scratch/bin/loopmix"
if ! command -v sox >/dev/null 2>&1; then
  echo "note: sox is not on PATH; its examples copy their input to their output"
  cat >"$scratch/bin/sox" <<'SOX'
#!/bin/sh
# sox IN ... OUT, as the examples write it: the first argument and the last one.
in=$1
for out; do :; done
exec cp "$in" "$out"
SOX
  chmod +x "$scratch/bin/sox"
fi
# play sends a sound to the speakers, which a test machine may not have: the same effects are run
# with sox into nothing, so that the command is still checked; without sox it only looks for its
# sound.
if command -v sox >/dev/null 2>&1; then
  printf '#!/bin/sh\nin=$1; shift; exec sox -q "$in" -n "$@"\n' >"$scratch/bin/play"
else
  printf '#!/bin/sh\ntest -f "$1"\n' >"$scratch/bin/play"
fi
chmod +x "$scratch/bin/play"
PATH=$scratch/bin:$PATH
export PATH
cd "$scratch/work" || exit 1

# The sounds the examples name. A stereo 44.1 kHz pad stands in for each recording.
"$generator" pad.wav 2 2 >/dev/null &&
  "$generator" cello-c2.wav 2 2 >/dev/null &&
  "$generator" choir.wav 2 1 >/dev/null &&
  cp pad.wav in.wav &&
  sox pad.wav -r 96000 cello-96k.wav &&
  loopmix pad.wav strings.ews /s=40000 </dev/null >/dev/null || {
  echo "cannot make the examples' sounds"
  exit 1
}

failures=0
commands=0

# What a terminal shows of output: each carriage return brings the line back to its start, and
# what follows overwrites what was there.
screen() {
  awk '{
    n = split($0, parts, "\r"); line = ""
    for (i = 1; i <= n; i++) line = parts[i] substr(line, length(parts[i]) + 1)
    print line
  }'
}

# Runs one example; the expected screen, when there is one, is in the file $2.
run() {
  commands=$((commands + 1))
  # A studio file is made only for the command that names it: without /W a batch over *.wav would
  # rightly refuse it.
  case $1 in
    *take24.wav*) sox pad.wav -b 24 take24.wav || return ;;
    *) rm -f take24.wav ;;
  esac
  # The sounds that a batch over *.wav finds.
  before=$(ls -- *.wav 2>/dev/null | wc -l)
  output=$(sh -c "$1" </dev/null 2>&1)
  status=$?
  if [ $status -ne 0 ]; then
    echo "FAILED (exit status $status): $1"
    printf '%s\n' "$output" | screen | sed 's/^/    /'
    failures=$((failures + 1))
    return
  fi
  if [ -n "${2:-}" ] && ! printf '%s\n' "$output" | screen | cmp -s - "$2"; then
    echo "FAILED (not the screen the README shows): $1"
    printf '%s\n' "$output" | screen | diff "$2" - | sed 's/^/    /'
    failures=$((failures + 1))
    return
  fi
  case $1 in
    *loops/*)
      made=$(ls loops | wc -l)
      if [ "$made" -ne "$before" ]; then
        echo "FAILED ($made loops for $before sounds): $1"
        failures=$((failures + 1))
        return
      fi
      ;;
  esac
  echo "ok: $1"
}

# The README's indented blocks, line by line: "C command" for a command, "S line" for a line of
# the screen that the command before it shows (a block that starts with "$ ").
awk '
  /^$/ { blank = 1; inblock = 0; shown = 0; next }
  /^    / && (blank || inblock) {
    line = $0; sub(/^ +/, "", line)
    if (!inblock && line ~ /^\$ /) { shown = 1; sub(/^\$ /, "", line); print "C " line }
    else if (shown) print "S " substr($0, 5)
    else if (line !~ /^make / && line !~ /<source>/) print "C " line
    inblock = 1; blank = 0; next
  }
  /^Example: `loopmix / { line = $0; sub(/^Example: `/, "", line); sub(/`.*/, "", line); print "C " line }
  { blank = 0; inblock = 0; shown = 0 }
' "$readme" >"$scratch/readme.list"

# The manual page's EXAMPLES: the command after each .TP, in bold, its escapes taken out.
awk '
  /^\.SH / { examples = ($2 == "EXAMPLES"); next }
  examples && /^\.TP/ { take = 1; next }
  examples && take {
    line = $0; sub(/^\.B /, "", line)
    gsub(/\\fB|\\fR/, "", line); gsub(/\\-/, "-", line)
    print "C " line; take = 0
  }
' "$manual" >"$scratch/manual.list"

for list in "$scratch/readme.list" "$scratch/manual.list"; do
  pending=""
  : >"$scratch/expected"
  while IFS= read -r entry; do
    case $entry in
      "S "*)
        printf '%s\n' "${entry#S }" >>"$scratch/expected"
        ;;
      "C "*)
        if [ -n "$pending" ]; then
          if [ -s "$scratch/expected" ]; then run "$pending" "$scratch/expected"; else run "$pending"; fi
        fi
        pending=${entry#C }
        : >"$scratch/expected"
        ;;
    esac
  done <"$list"
  if [ -n "$pending" ]; then
    if [ -s "$scratch/expected" ]; then run "$pending" "$scratch/expected"; else run "$pending"; fi
  fi
done

echo "$commands examples, $failures failed"
[ "$commands" -gt 0 ] && [ "$failures" -eq 0 ]
