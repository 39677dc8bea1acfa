@ The PXA run-loop benchmark's guest: the checksum passes with the MMU on.
#include "bench_loop.inc"

    .section .text.start, "ax"
    .global _start
_start:
    flat_map_mmu_on 0xA0004000
    checksum_passes 0xA0000000
    .ltorg
