@ The benchmark guest: with a flat, cacheable section map and the MMU on (so
@ that fetches come from the instruction cache, as in a booted system), an
@ endless checksum pass over 1 KB of RAM: loads, stores, data processing and
@ branches.
#define TTB 0xA0004000

    .section .text.start, "ax"
    .global _start
_start:
    ldr     r0, =TTB
    ldr     r1, =0x00000C1E         @ section, AP=11, C and B, domain 0
    mov     r2, #4096
1:  str     r1, [r0], #4
    add     r1, r1, #0x00100000
    subs    r2, r2, #1
    bne     1b
    ldr     r0, =TTB
    mcr     p15, 0, r0, c2, c0, 0
    mov     r0, #1                  @ domain 0: client
    mcr     p15, 0, r0, c3, c0, 0
    mrc     p15, 0, r0, c1, c0, 0
    orr     r0, r0, #1
    mcr     p15, 0, r0, c1, c0, 0
    nop
    nop

    ldr     r0, =0xA0000000
    mov     r1, #0
2:  mov     r2, #256
    mov     r3, r0
3:  ldr     r4, [r3], #4
    add     r1, r1, r4
    eor     r1, r1, r1, lsl #3
    str     r1, [r3, #-4]
    subs    r2, r2, #1
    bne     3b
    b       2b
    .ltorg
