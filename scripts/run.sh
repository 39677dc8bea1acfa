#!/usr/bin/env bash
# scripts/run.sh PROGRAM [ARGS...]: installs what is missing, builds, runs.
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
exec "$exe" "$@"
