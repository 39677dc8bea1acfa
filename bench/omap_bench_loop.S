@ The OMAP benchmark guest: MPU timer 1 running with auto-reload as an OS
@ tick would (its interrupt masked in the CPU), then with a flat, cacheable
@ section map and the MMU on, PASSES checksum passes over 1 KB of RAM
@ (loads, stores, data processing and branches), and last a read of an
@ address no region serves, which stops the emulation.
#define RAM 0x10000000
#define TTB (RAM + 0x4000)
#define TMR1 0xFFFEC500
#define PASSES 20000
#define UNMAPPED 0x30000000

    .section .text.start, "ax"
    .global _start
_start:
    ldr     r0, =TMR1
    ldr     r1, =0xFFFF
    str     r1, [r0, #4]            @ LOAD_TIM
    mov     r1, #3                  @ ST, AR, prescaler 2
    str     r1, [r0]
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

    ldr     r0, =RAM
    mov     r1, #0
    ldr     r5, =PASSES
2:  mov     r2, #256
    mov     r3, r0
3:  ldr     r4, [r3], #4
    add     r1, r1, r4
    eor     r1, r1, r1, lsl #3
    str     r1, [r3, #-4]
    subs    r2, r2, #1
    bne     3b
    subs    r5, r5, #1
    bne     2b
    ldr     r0, =UNMAPPED
    ldr     r0, [r0]
    .ltorg
