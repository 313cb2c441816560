#!/bin/sh
# Runs every fuzz target for a bounded time, at most JOBS of them at once (the next starting as
# soon as one ends), and says for each how many inputs it ran in how long. Fails when a target
# found a crash, a hang, a sanitizer report or a broken property; the input that did it is kept
# under BUILD/artifacts/<target>/.
#
#   fuzz/run_fuzzers.sh BUILD SECONDS [JOBS]
#
# Each target keeps what it learns in BUILD/corpus/<target> and starts from that and from the
# seeds that the build wrote (BUILD/seeds/<target>).
set -u
build=$1
seconds=$2
jobs=${3:-2}
[ "$jobs" -ge 1 ] 2>/dev/null || jobs=1
here=$(cd "$(dirname "$0")" && pwd)

# target, seed folder, dictionary (- for none), longest input. A command line gets room for an
# argument longer than a String holds (65534 characters) beside two others; the mix takes a loop,
# a source and starting cells of up to 4096 each.
targets="wav_reader wav readers 65536
ews_reader ews readers 65536
tape_reader tape readers 65536
command_line command_line command_line 65600
mix mix - 32768"

run_one() {
  target=$1 seeds=$2 dict=$3 max_len=$4
  mkdir -p "$build/corpus/$target" "$build/artifacts/$target" "$build/logs" "$build/seeds/$seeds"
  dictionary=
  [ "$dict" = - ] || dictionary="-dict=$here/$dict.dict"
  # Leak checks stay on: libFuzzer reports a leak at the input that made it.
  "$build/${target}_fuzzer" "$build/corpus/$target" "$build/seeds/$seeds" \
    -max_total_time="$seconds" -max_len="$max_len" -timeout=10 \
    -rss_limit_mb=1024 -malloc_limit_mb=64 $dictionary \
    -artifact_prefix="$build/artifacts/$target/" -print_final_stats=1 \
    >"$build/logs/$target.log" 2>&1
  echo $? >"$build/logs/$target.status"
}

# A queue of JOBS slots: each target takes a slot (a line in the pipe) before it starts and gives
# it back when it ends, so that the next one starts as soon as any has ended, not when a whole
# batch has. The pipe is opened for reading and writing at once, which holds it open without a
# second process; the fuzzers themselves do not get it.
slots="$build/logs/slots"
mkdir -p "$build/logs"
rm -f "$slots"
mkfifo "$slots" || exit 1
exec 3<>"$slots"
rm -f "$slots"
free=0
while [ "$free" -lt "$jobs" ]; do
  echo >&3
  free=$((free + 1))
done
echo "$targets" | {
  while read -r target seeds dict max_len; do
    read -r _ <&3
    { run_one "$target" "$seeds" "$dict" "$max_len" 3>&-; echo >&3; } &
  done
  wait
}
exec 3>&-

failed=0
echo "$targets" | while read -r target _; do
  log="$build/logs/$target.log"
  runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log")
  time=$(sed -n 's/^Done [0-9]* runs in \([0-9]*\) second.*/\1/p' "$log")
  status=$(cat "$build/logs/$target.status")
  if [ "$status" -eq 0 ]; then
    echo "fuzz $target: ${runs:-?} inputs in ${time:-?} s, nothing found"
  else
    echo "fuzz $target: FAILED (status $status), see $log and $build/artifacts/$target/"
    tail -n 30 "$log"
  fi
done
for target in wav_reader ews_reader tape_reader command_line mix; do
  [ "$(cat "$build/logs/$target.status")" -eq 0 ] || failed=1
done
exit $failed
