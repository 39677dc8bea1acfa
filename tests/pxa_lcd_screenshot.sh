#!/usr/bin/env bash
# Grabs the window of a test-board program as X shows it.
#
#   pxa_lcd_screenshot.sh PROGRAM ROM OUT.xwd
#
# Starts a private Xvfb server, runs PROGRAM with ROM there on SDL's x11 video
# driver, waits until the guest reports through the board's mailbox line, then
# dumps the window titled "Orvex" with xwd into OUT.xwd and ends both
# processes. The program's standard error is copied to ours.
set -euo pipefail

if [ $# -ne 3 ]; then
  echo "usage: $0 PROGRAM ROM OUT.xwd" >&2
  exit 2
fi
prog=$1 rom=$2 out=$3
for tool in Xvfb xwd; do
  command -v "$tool" >/dev/null || { echo "$tool is not installed (scripts/deps.sh lists it)" >&2; exit 3; }
done

work=$(mktemp -d)
xvfb_pid='' prog_pid=''
cleanup() {
  [ -n "$prog_pid" ] && kill "$prog_pid" 2>/dev/null && wait "$prog_pid" 2>/dev/null
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null && wait "$xvfb_pid" 2>/dev/null
  [ -f "$work/log" ] && cat "$work/log" >&2
  rm -rf "$work"
}
trap cleanup EXIT

# Waits up to 30 s for a command to succeed.
await() {
  for _ in $(seq 300); do
    "$@" && return 0
    sleep 0.1
  done
  return 1
}

# Xvfb picks a free display and writes its number once it takes clients.
Xvfb -displayfd 5 -screen 0 640x480x24 -nolisten tcp 5>"$work/display" 2>"$work/xvfb.log" &
xvfb_pid=$!
await test -s "$work/display" || { echo "Xvfb did not start:" >&2; cat "$work/xvfb.log" >&2; exit 4; }
export DISPLAY=":$(head -n1 "$work/display")"

SDL_VIDEODRIVER=x11 SDL_AUDIODRIVER=dummy ORVEX_TEST_HOLD=1 "$prog" -r "$rom" 2>"$work/log" &
prog_pid=$!
await grep -q '^mailbox' "$work/log" || { echo "the guest did not finish" >&2; exit 5; }
xwd -silent -name Orvex -out "$out"
