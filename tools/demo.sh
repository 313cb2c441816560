#!/bin/sh
# make demo: makes an example source and turns it into a WAV loop and an EWS loop.
set -eu
build=${1:-build}
demo="$build/demo"
mkdir -p "$demo"
"$build/make_demo_sound" "$demo/pad.wav"
cd "$demo"
# The program writes its intermediate file in the current directory, so it runs inside the demo
# folder. Names are matched without regard to case: pad.wav is found as PAD.WAV.
../loopmix pad.wav padloop.wav
../loopmix pad.wav padloop.ews /T=200 /S=22050
cat <<MSG

The example source and its loops are in $demo:
  pad.wav       4 seconds of an evolving synthesized pad (the source)
  PADLOOP.WAV   a loop of 10240 samples mixed from 100 passes
  PADLOOP.EWS   the same for a sampler: 22050 samples from 200 passes
Listen to the loop repeating, for example with sox:
  play $demo/PADLOOP.WAV repeat 7
MSG
