# Sourced by the screenshot scripts: one program run on SDL's x11 video
# driver under a private Xvfb server.
#
#   xvfb_need TOOL...              exits 3 unless every tool is installed
#   xvfb_start                     starts the server and exports DISPLAY
#   xvfb_run_program [VAR=val...] PROGRAM ARGS...
#                                  starts PROGRAM in the background, its
#                                  standard error in "$work/log"
#   xvfb_program_running           whether the program runs (see below)
#   await CMD...                   waits up to 30 s for CMD to succeed
#
# When the script exits, the program and the server end and the program's
# standard error is copied to the script's.

work=$(mktemp -d)
xvfb_pid='' prog_pid='' prog_starts=0 prog_cmd=()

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
    kill "$xvfb_pid" 2>/dev/null
    wait "$xvfb_pid" 2>/dev/null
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
# before the program starts. A server that dies (servers of tests running
# side by side share /tmp/.X11-unix, and one that is ending can still hold
# the display a new one chose) or takes no client is replaced, at most three
# times, each failure shown with the server's log. -noreset: by default a
# server resets when its last client leaves, and a client that connects
# during the reset is turned away; the probes here and in the scripts come
# and go while the program connects.
xvfb_named() { test -s "$work/display" || ! kill -0 "$xvfb_pid" 2>/dev/null; }
xvfb_answers() { xwd -root -silent -out /dev/null 2>/dev/null && kill -0 "$xvfb_pid" 2>/dev/null; }
xvfb_start() {
  for attempt in 1 2 3; do
    Xvfb -displayfd 5 -screen 0 640x480x24 -nolisten tcp -noreset 5>"$work/display" 2>"$work/xvfb.log" &
    xvfb_pid=$!
    if await xvfb_named && test -s "$work/display"; then
      export DISPLAY=":$(head -n1 "$work/display")"
      for _ in $(seq 50); do
        xvfb_answers && return 0
        sleep 0.1
      done
    fi
    echo "Xvfb did not start or takes no client (attempt $attempt):" >&2
    cat "$work/xvfb.log" >&2
    kill "$xvfb_pid" 2>/dev/null
    wait "$xvfb_pid" 2>/dev/null
    xvfb_pid='' && : >"$work/display"
  done
  exit 4
}

xvfb_run_program() {
  prog_cmd=("$@")
  prog_starts=$((prog_starts + 1))
  env SDL_VIDEODRIVER=x11 SDL_AUDIODRIVER=dummy "$@" 2>"$work/log" &
  prog_pid=$!
}

# False once the program has ended. A program whose SDL found no display at
# start-up, on a server that answers, is started once more (three starts at
# most), its first log kept on the script's standard error.
xvfb_program_running() {
  kill -0 "$prog_pid" 2>/dev/null && return 0
  grep -q "Couldn't initialize SDL" "$work/log" && [ "$prog_starts" -lt 3 ] || return 1
  { echo "the program found no display; starting it again:"; cat "$work/log"; } >&2
  await xvfb_answers || return 1
  xvfb_run_program "${prog_cmd[@]}"
}
