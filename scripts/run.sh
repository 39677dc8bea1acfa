#!/usr/bin/env bash
# scripts/run.sh PROGRAM [ARGS...]: installs what is missing, builds, runs.
# Without ARGS a program that has a demo runs it: a NAND-booting program
# boots its demo NAND image (build/release/guests/PROGRAM-demo.nand), any
# other its demo ROM (build/release/guests/PROGRAM-demo.bin).
set -euo pipefail
ORVEX_ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
source "$ORVEX_ROOT/scripts/deps.sh"

if [ $# -lt 1 ]; then
  echo "usage: scripts/run.sh PROGRAM [ARGS...]" >&2
  exit 2
fi
program=$1
shift
orvex_ensure_packages
build="$ORVEX_ROOT/build/release"
orvex_build "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo
exe="$build/boards/$program"
if [ ! -x "$exe" ]; then
  built=$(cd "$build/boards" && ls orvex-* 2>/dev/null | tr '\n' ' ')
  echo "$program is not a program of this build (built: ${built:-none})" >&2
  exit 2
fi
demo="$build/guests/$program-demo"
if [ $# -eq 0 ]; then
  if [ -f "$demo.nand" ]; then
    set -- -x -n "$demo.nand"
  elif [ -f "$demo.bin" ]; then
    set -- -r "$demo.bin"
  fi
fi
exec "$exe" "$@"
