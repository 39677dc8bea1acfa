#!/usr/bin/env bash
# Side-by-side benchmark: the same CPU-heavy guest (bench/guest/bench_work.S)
# on orvex and on qemu-system-arm -M mainstone -cpu pxa270, with the MMU off
# and with the MMU and caches on. Runs the two alternately, checks that both
# print the same checksums, and prints the median wall times, their ratio
# (orvex / qemu) and orvex's MIPS from its own turn count.
#
#   scripts/bench.sh [runs]        (default 5 runs of each per MMU setting)
set -euo pipefail
ORVEX_ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
source "$ORVEX_ROOT/scripts/deps.sh"
orvex_ensure_packages

runs=${1:-5}
dir=$ORVEX_ROOT/build/bench
cmake -S "$ORVEX_ROOT" -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=Release -DORVEX_REPORT_TURNS=ON >/dev/null
# The Zire 72 program once it exists, else the PXA27x test program.
program=orvex-z72
# (The list is read whole first: grep -q would close the pipe early, and
# pipefail would then count ninja's broken pipe as "not built".)
targets=$(ninja -C "$dir" -t targets all)
grep -q "^$program:" <<<"$targets" || program=orvex-pxa27x-null
ninja -C "$dir" "$program" orvex_guests >/dev/null
exe=$(find "$dir" -name "$program" -type f -perm -u+x | head -n 1)
guests=$dir/guests
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT

now() { date +%s.%N; }
median() { sort -g | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }

echo "orvex: $program; qemu: $(qemu-system-arm --version | head -n 1)"
for mmu in off on; do
  rom=$guests/sbs_orvex_mmu_$mmu.bin
  # qemu's mainstone flash is exactly 32 MB.
  flash=$tmp/flash_$mmu.img
  cp "$guests/sbs_qemu_mmu_$mmu.bin" "$flash"
  truncate -s 32M "$flash"
  : >"$tmp/orvex_times"
  : >"$tmp/qemu_times"
  for ((i = 0; i < runs; i++)); do
    t0=$(now)
    # The guest ends with a read that stops the emulation: an abort.
    { SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy "$exe" -r "$rom" </dev/null >"$tmp/orvex_out" 2>&1; } 2>/dev/null || true
    t1=$(now)
    qemu-system-arm -M mainstone -cpu pxa270 -semihosting -display none -monitor none -serial none \
      -drive if=pflash,format=raw,file="$flash" </dev/null >"$tmp/qemu_out" 2>&1
    t2=$(now)
    awk "BEGIN { print $t1 - $t0 }" >>"$tmp/orvex_times"
    awk "BEGIN { print $t2 - $t1 }" >>"$tmp/qemu_times"
    orvex_sum=$(grep '^checksum' "$tmp/orvex_out" || true)
    qemu_sum=$(grep '^checksum' "$tmp/qemu_out" || true)
    if [ -z "$orvex_sum" ] || [ "$orvex_sum" != "$qemu_sum" ]; then
      echo "MMU $mmu: checksums differ: orvex '$orvex_sum', qemu '$qemu_sum'" >&2
      cat "$tmp/orvex_out" >&2
      exit 1
    fi
  done
  turns=$(sed -n 's/^turns //p' "$tmp/orvex_out")
  to=$(median <"$tmp/orvex_times")
  tq=$(median <"$tmp/qemu_times")
  awk -v mmu="$mmu" -v to="$to" -v tq="$tq" -v turns="$turns" -v sums="$(echo $orvex_sum)" 'BEGIN {
    printf "MMU %-3s  orvex %7.3f s  qemu %7.3f s  ratio %5.2f  orvex %6.1f MIPS (%d instructions)  %s\n",
      mmu, to, tq, to / tq, turns / to / 1e6, turns, sums }'
done
