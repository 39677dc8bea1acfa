@ The S3C24xx benchmark guest: the watchdog stopped, timer 4 ticking as an
@ operating system's tick does (auto-reload, its interrupt masked in the
@ controller), then the checksum passes with the MMU on, each ending with a
@ read of the bench's counting port.
#include "bench_loop.inc"

#define TTB     0x30004000
#define RAM     0x30000000
#define PORT    0x28000000
#define WTCON   0x53000000
#define TMR     0x51000000

    .section .text.start, "ax"
    .global _start
_start:
    ldr     r0, =WTCON
    mov     r1, #0
    str     r1, [r0]
    ldr     r0, =TMR
    str     r1, [r0, #0x00]         @ TCFG0: prescalers 0
    str     r1, [r0, #0x04]         @ TCFG1: dividers 1/2
    ldr     r1, =5000
    str     r1, [r0, #0x3C]         @ TCNTB4
    mov     r1, #0x600000           @ timer 4: manual update, auto-reload
    str     r1, [r0, #0x08]
    mov     r1, #0x500000           @ start, auto-reload
    str     r1, [r0, #0x08]

    flat_map_mmu_on TTB
    checksum_passes RAM, PORT
    .ltorg
