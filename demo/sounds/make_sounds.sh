#!/usr/bin/env bash
# How the demo's sounds were made: a tune for the meadow, a click, a splash and the closing tune
# with sox, a spoken line with espeak-ng. The results are checked in; rktool pack converts them for the game.
set -euo pipefail
cd "$(dirname "$0")"
notes=(E4 G4 A4 C5 A4 G4 E4 D4)
parts=()
for i in "${!notes[@]}"; do
  sox -n -r 22050 -b 16 -c 1 "note-$i.wav" synth 0.35 pluck "${notes[$i]}" fade 0 0.35 0.15 vol 0.6
  parts+=("note-$i.wav")
done
sox "${parts[@]}" meadow-tune.wav
rm -f note-*.wav
sox -n -r 44100 -b 16 -c 2 click.wav synth 0.12 pluck C6 fade 0 0.12 0.08 vol 0.8
espeak-ng -v en -s 150 -w hello.wav "What a lovely day in the meadow!"
sox -n -r 22050 -b 16 -c 1 splash.wav synth 0.6 brownnoise lowpass 1800 fade 0.02 0.6 0.5 vol 0.8
notes=(C5 E5 G5 C6)
parts=()
for i in "${!notes[@]}"; do
  sox -n -r 22050 -b 16 -c 1 "note-$i.wav" synth 0.3 pluck "${notes[$i]}" fade 0 0.3 0.1 vol 0.6
  parts+=("note-$i.wav")
done
sox "${parts[@]}" the-end.wav
rm -f note-*.wav
