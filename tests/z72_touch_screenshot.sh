#!/usr/bin/env bash
# Touches the screen of a program under X and grabs its window.
#
#   z72_touch_screenshot.sh PROGRAM ROM X Y REPORT OUT.xwd [-n]
#
# Starts a private Xvfb server, runs PROGRAM with ROM there on SDL's x11 video
# driver (with -n, ROM is a NAND image that PROGRAM boots from, started
# without a ROM), waits for its window, presses the left mouse button at
# window pixel (X, Y) and holds it until the program's standard error holds
# REPORT (a fixed string), then dumps the window titled "Orvex" with xwd into
# OUT.xwd and ends both processes. The program's standard error is copied to ours.
set -euo pipefail

if [ $# -ne 6 ] && { [ $# -ne 7 ] || [ "$7" != -n ]; }; then
  echo "usage: $0 PROGRAM ROM X Y REPORT OUT.xwd [-n]" >&2
  exit 2
fi
prog=$1 rom=$2 x=$3 y=$4 report=$5 out=$6
boot=(-r "$rom")
[ $# -eq 7 ] && boot=(-x -n "$rom")
source "$(dirname "${BASH_SOURCE[0]}")/support/xvfb.sh"
xvfb_need Xvfb xwd xdotool
xvfb_start
xvfb_run_program "$prog" "${boot[@]}"
window_or_exit() {
  xvfb_program_running || { echo "the program ended before it showed a window" >&2; exit 5; }
  xdotool search --onlyvisible --name '^Orvex$' >"$work/window"
}
await window_or_exit || { echo "no window" >&2; exit 5; }
# SDL maps its window, unmaps it and maps it again while it sets it up, and
# may replace a first window it made; a press in between reaches no window or
# names one that is gone. So the window is looked up again for every press,
# a press that fails is simply retried, and one that brings no report within
# 3 s is let go and made again.
reported() {
  for _ in $(seq 30); do
    grep -qF "$report" "$work/log" && return 0
    sleep 0.1
  done
  return 1
}
for _ in $(seq 10); do
  win=$(xdotool search --onlyvisible --name '^Orvex$' 2>/dev/null | tail -n1 || true)
  if [ -n "$win" ] && xdotool mousemove --window "$win" "$x" "$y" mousedown 1 2>/dev/null; then
    reported && break
  fi
  xdotool mouseup 1 2>/dev/null || true
  sleep 0.2
done
grep -qF "$report" "$work/log" || { echo "no report" >&2; exit 6; }
xwd -silent -name Orvex -out "$out"
