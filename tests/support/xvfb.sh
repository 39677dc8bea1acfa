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
# Tests running side by side start their servers in one /tmp/.X11-unix. A
# server that is ending has closed its sockets but still holds its lock
# file, so a server starting in that moment takes the same display and dies
# with "Server is already active", and the display it named is another
# test's or nobody's. Starting and ending a server therefore hold one lock
# that every screenshot script shares.
xvfb_lock=${TMPDIR:-/tmp}/orvex-xvfb.lock
xvfb_locked() {
  exec 9>>"$xvfb_lock"
  flock -w 60 9 || echo "no turn at $xvfb_lock within 60 s; going on without it" >&2
}
# Runs whatever the script's status; every step is made (the program's and
# the server's own exit status do not count), then the script ends with the
# status it had.
xvfb_cleanup() {
  local status=$?
  set +e
  if [ -n "$prog_pid" ]; then
    kill "$prog_pid" 2>/dev/null
    wait "$prog_pid" 2>/dev/null
  fi
  if [ -n "$xvfb_pid" ]; then
    xvfb_locked
    kill "$xvfb_pid" 2>/dev/null
    wait "$xvfb_pid" 2>/dev/null
    flock -u 9
  fi
  if [ -f "$work/log" ]; then
    cat "$work/log" >&2
    # A program that could not reach its server: say what the server said.
    grep -q "Couldn't initialize SDL" "$work/log" && cat "$work/xvfb.log" >&2
  fi
  rm -rf "$work"
  exit "$status"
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

# Xvfb picks a free display and writes its number once it takes clients;
# the display is then proved with a real client (xwd of the root window)
# before the program starts. A server that dies or takes no client is
# replaced, at most three times, each failure shown with the server's log.
xvfb_named() { test -s "$work/display" || ! kill -0 "$xvfb_pid" 2>/dev/null; }
xvfb_answers() { xwd -root -silent -out /dev/null 2>/dev/null; }
xvfb_start() {
  xvfb_locked
  for attempt in 1 2 3; do
    Xvfb -displayfd 5 -screen 0 640x480x24 -nolisten tcp 5>"$work/display" 9>&- 2>"$work/xvfb.log" &
    xvfb_pid=$!
    if await xvfb_named && test -s "$work/display"; then
      export DISPLAY=":$(head -n1 "$work/display")"
      for _ in $(seq 50); do
        if xvfb_answers && kill -0 "$xvfb_pid" 2>/dev/null; then
          flock -u 9
          return 0
        fi
        sleep 0.1
      done
    fi
    echo "Xvfb did not start or takes no client (attempt $attempt):" >&2
    cat "$work/xvfb.log" >&2
    kill "$xvfb_pid" 2>/dev/null && wait "$xvfb_pid" 2>/dev/null
    xvfb_pid='' && : >"$work/display"
  done
  exit 4
}

xvfb_run_program() {
  env SDL_VIDEODRIVER=x11 SDL_AUDIODRIVER=dummy "$@" 2>"$work/log" 9>&- &
  prog_pid=$!
}
