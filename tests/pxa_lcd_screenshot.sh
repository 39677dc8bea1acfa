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
source "$(dirname "${BASH_SOURCE[0]}")/support/xvfb.sh"
xvfb_need Xvfb xwd
xvfb_start
xvfb_run_program ORVEX_TEST_HOLD=1 "$prog" -r "$rom"
mailbox_or_exit() {
  xvfb_program_running || { echo "the program ended before the guest finished" >&2; exit 5; }
  grep -q '^mailbox' "$work/log"
}
await mailbox_or_exit || { echo "the guest did not finish" >&2; exit 5; }
xwd -silent -name Orvex -out "$out"
