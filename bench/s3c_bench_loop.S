@ The S3C24xx benchmark guest: the watchdog stopped, timer 4 ticking as an
@ operating system's tick does (auto-reload, its interrupt masked in the
@ controller), and with a flat, cacheable section map and the MMU on an
@ endless checksum pass over 1 KB of RAM: loads, stores, data processing and
@ branches. Each pass ends with a read of the bench's counting port.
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
    ldr     r5, =PORT
    mov     r1, #0
2:  mov     r2, #256
    mov     r3, r0
3:  ldr     r4, [r3], #4
    add     r1, r1, r4
    eor     r1, r1, r1, lsl #3
    str     r1, [r3, #-4]
    subs    r2, r2, #1
    bne     3b
    ldr     r4, [r5]
    b       2b
    .ltorg
