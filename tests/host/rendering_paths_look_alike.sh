#!/bin/sh
# Runs under a headless X server (xvfb-run): shows the program's first screen once drawn without
# compositing and once composited (forced by the override, on the same software OpenGL), grabs
# the window from the X server each time and checks that the two pictures agree.
#   rendering_paths_look_alike.sh <program> <screen-grab> <work folder>
set -eu
program=$1 grab=$2 work=$3
rm -rf "$work"; mkdir -p "$work"
for path in software hardware; do
  data="$work/data-$path"
  mkdir -p "$data/app.zorvan.desktop"
  echo '{}' > "$data/app.zorvan.desktop/first-run.json"   # no first-run report
  XDG_DATA_HOME="$data" ZORVAN_SERVER="http://127.0.0.1:9" ZORVAN_TRACE_STARTUP=1 ZORVAN_RENDERING=$path \
    "$program" 2>"$work/$path.log" &
  pid=$!
  i=0
  until grep -q content-paint-unix-ms "$work/$path.log"; do
    i=$((i + 1)); [ $i -lt 600 ] || { cat "$work/$path.log"; kill $pid; exit 1; }
    sleep 0.1
  done
  # Decorative motion comes to rest within about five seconds of the screen's start.
  sleep 6
  # The window is centred on the 1600 x 1000 screen at its default 1120 x 760.
  "$grab" grab 240 120 1120 760 "$work/$path.png"
  kill $pid; wait $pid 2>/dev/null || true
  grep "rendering path $path" "$work/$path.log"
done
"$grab" compare "$work/software.png" "$work/hardware.png" "$work/difference.png" | tee "$work/compare.txt"
share=$(sed -n 's/^differing \([0-9.]*\)%$/\1/p' "$work/compare.txt")
# The turned ring text at rest resamples a little differently on the two paths (a composited
# layer turns its picture, the other path turns the glyphs): about 0.6 % of the blocks on this
# screen. A changed layout, colour or missing effect differs in more.
awk -v s="$share" 'BEGIN { exit !(s != "" && s < 1.0) }'
