@ The PXA27x media coprocessor from a guest: transfers between core and
@ media registers, loads and stores to RAM and the internal SRAM, the
@ control-register forms, a literal load, and the forms that stay
@ undefined (counted in r10). Results land in the mailbox from word 1.
#include "pxa_guest.h"

#define SRAM_BASE 0x5C000000

    START
    ALLOW_COPROCESSORS
    ldr     r11, =MAILBOX + 4
    mov     r10, #0

    tmrc    r0, wcid
    RECORD  r0                          @ 1: wCID
    ldr     r1, =0x89ABCDEF
    ldr     r2, =0x01234567
    tmcrr   wr3, r1, r2
    tmrrc   r4, r5, wr3
    RECORD  r4                          @ 2
    RECORD  r5                          @ 3

    @ Bytes 0x10.. at the start of the SRAM, then loads of each width.
    ldr     r6, =SRAM_BASE
    ldr     r0, =0x13121110
    str     r0, [r6]
    ldr     r0, =0x17161514
    str     r0, [r6, #4]
    wldrb   wr0, [r6, #1]
    wldrh   wr1, [r6, #2]
    wldrw   wr2, [r6, #4]
    wldrd   wr4, [r6]
    .irp    n, 0, 1, 2
    tmrrc   r0, r1, wr\n
    RECORD  r0                          @ 4, 6, 8
    RECORD  r1                          @ 5, 7, 9
    .endr
    tmrrc   r0, r1, wr4
    RECORD  r0                          @ 10
    RECORD  r1                          @ 11

    @ Stores with write-back into RAM, read back by the core.
    ldr     r7, =MAILBOX + 0x100
    wstrd   wr3, [r7], #8
    wstrw   wr2, [r7, #4]!
    wstrh   wr1, [r7, #4]
    wstrb   wr0, [r7, #6]
    ldr     r8, =MAILBOX + 0x100
    sub     r0, r7, r8
    RECORD  r0                          @ 12: base after write-back
    ldmia   r8, {r0-r4}
    .irp    r, r0, r1, r2, r3, r4
    RECORD  \r                          @ 13-17
    .endr

    @ A literal, and the control registers through memory.
    wldrd   wr6, literal
    tmrrc   r0, r1, wr6
    RECORD  r0                          @ 18
    RECORD  r1                          @ 19
    mov     r0, #3
    str     r0, [r8]
    wldrw   wcgr0, [r8]
    walignr0 wr7, wr4, wr3              @ bytes 3-10 of wR3:wR4
    tmrrc   r0, r1, wr7
    RECORD  r0                          @ 20
    RECORD  r1                          @ 21
    wstrw   wcid, [r8]
    ldr     r0, [r8]
    RECORD  r0                          @ 22

    @ Element transfers.
    mov     r0, #0xA5
    tbcstb  wr8, r0
    ldr     r0, =0x00007FFF
    tinsrh  wr8, r0, #2
    textrmsb r0, wr8, #3
    RECORD  r0                          @ 23
    tmrrc   r0, r1, wr8
    RECORD  r0                          @ 24
    RECORD  r1                          @ 25
    tmovmskb r0, wr8
    RECORD  r0                          @ 26

    ldc2    p1, c0, [r8]                @ WLDRW wCID: undefined
    ldc2    p0, c8, [r8]                @ the control form on coprocessor 0: undefined
    cdp2    p0, 0, c0, c1, c2, 0        @ WOR in the unconditional space: undefined
    RECORD  r10                         @ 27
    DONE

    COUNTING_UND_HANDLER

irq_handler:
fiq_handler:
    b       .
    .ltorg
    .balign 8
literal:
    .word   0xDEADBEEF, 0xFEEDFACE
