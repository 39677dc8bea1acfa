# Sourced by the screenshot scripts: one program run on SDL's x11 video
# driver under a private Xvfb server.
#
#   xvfb_need TOOL...              exits 3 unless every tool is installed
#   xvfb_start                     starts the server and exports DISPLAY
#   xvfb_run_program [VAR=val...] PROGRAM ARGS...
#                                  starts PROGRAM in the background, its
#                                  standard error in "$work/log"
#   await CMD...                   waits up to 30 s for CMD to succeed
#
# When the script exits, the program and the server end and the program's
# standard error is copied to the script's.

work=$(mktemp -d)
xvfb_pid='' prog_pid=''
xvfb_cleanup() {
  [ -n "$prog_pid" ] && kill "$prog_pid" 2>/dev/null && wait "$prog_pid" 2>/dev/null
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null && wait "$xvfb_pid" 2>/dev/null
  [ -f "$work/log" ] && cat "$work/log" >&2
  # A program that could not reach its server: say what the server said.
  [ -f "$work/log" ] && grep -q "Couldn't initialize SDL" "$work/log" && cat "$work/xvfb.log" >&2
  rm -rf "$work"
}
trap xvfb_cleanup EXIT

xvfb_need() {
  for tool in "$@"; do
    command -v "$tool" >/dev/null || { echo "$tool is not installed (scripts/deps.sh lists it)" >&2; exit 3; }
  done
}

await() {
  for _ in $(seq 300); do
    "$@" && return 0
    sleep 0.1
  done
  return 1
}

# Xvfb picks a free display and writes its number once it takes clients.
# Under a heavily loaded parallel test run a server has been seen to name a
# display that a client then could not open, so the display is proved with a
# real client (xwd of the root window) before the program starts; a server
# that does not answer within 5 s is replaced, at most three times.
xvfb_start() {
  for attempt in 1 2 3; do
    Xvfb -displayfd 5 -screen 0 640x480x24 -nolisten tcp 5>"$work/display" 2>"$work/xvfb.log" &
    xvfb_pid=$!
    await test -s "$work/display" || { echo "Xvfb did not start:" >&2; cat "$work/xvfb.log" >&2; exit 4; }
    export DISPLAY=":$(head -n1 "$work/display")"
    for _ in $(seq 50); do
      xwd -root -silent -out /dev/null 2>/dev/null && return 0
      sleep 0.1
    done
    echo "Xvfb on $DISPLAY takes no client (attempt $attempt):" >&2
    cat "$work/xvfb.log" >&2
    kill "$xvfb_pid" 2>/dev/null && wait "$xvfb_pid" 2>/dev/null
    xvfb_pid='' && : >"$work/display"
  done
  exit 4
}

xvfb_run_program() {
  env SDL_VIDEODRIVER=x11 SDL_AUDIODRIVER=dummy "$@" 2>"$work/log" &
  prog_pid=$!
}
