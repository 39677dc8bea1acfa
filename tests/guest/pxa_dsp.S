@ The PXA25x DSP accumulator from a guest: MAR, MRA and the
@ multiply-accumulates, and the media-coprocessor forms that the PXA25x
@ does not have (counted in r10). Results land in the mailbox from word 1.
#include "pxa_guest.h"

    .cpu    xscale

.macro MRA_RECORD
    mra     r0, r1, acc0
    RECORD  r0
    RECORD  r1
.endm

    START
    ALLOW_COPROCESSORS
    ldr     r11, =MAILBOX + 4
    mov     r10, #0

    ldr     r0, =0x12345678
    ldr     r1, =0xFFFFFF9A
    mar     acc0, r0, r1
    MRA_RECORD                          @ 1, 2: only bits 32-39 of RdHi kept
    mov     r0, #0
    mar     acc0, r0, r0
    mvn     r2, #0
    mov     r3, #1
    mia     acc0, r3, r2                @ 0 + 1 x -1
    MRA_RECORD                          @ 3, 4
    ldr     r2, =0x80008000
    mia     acc0, r3, r3                @ back to 0
    miaph   acc0, r2, r2                @ 2 x 0x40000000
    MRA_RECORD                          @ 5, 6
    mov     r0, #0
    mar     acc0, r0, r0
    ldr     r2, =0x00050007
    ldr     r3, =0x00020003
    miatb   acc0, r2, r3                @ 5 x 3
    miabt   acc0, r2, r3                @ + 7 x 2
    MRA_RECORD                          @ 7, 8

    mrc     p0, 1, r0, c0, c0, 0        @ MRC to the accumulator: undefined
    .word   0xEE202032                  @ MIA acc1, r2, r3: no acc1, undefined
    mrc     p1, 0, r0, c0, c0, 0        @ TMRC wCID: no media coprocessor
    cdp     p0, 0, c0, c1, c2, 0        @ WOR: undefined
    RECORD  r10                         @ 9
    DONE

    COUNTING_UND_HANDLER

irq_handler:
fiq_handler:
    b       .
    .ltorg
