@ The clock- and power-manager registers and coprocessors 14 and 7. Each
@ register read lands in the next mailbox word (r11 walks it); refused
@ coprocessor forms count in r10 through the undefined-instruction handler.
#include "pxa_guest.h"

    START
    ALLOW_COPROCESSORS
    ldr     r11, =MAILBOX + 4
    mov     r10, #0
    ldr     r5, =CLK_BASE
    ldr     r6, =PWR_BASE

    ldr     r0, [r5, #0x00]         @ CCCR
    RECORD  r0
    ldr     r0, [r5, #0x04]         @ CKEN
    RECORD  r0
    ldr     r0, [r5, #0x08]         @ OSCC
    RECORD  r0
    mov     r0, #0
    str     r0, [r5, #0x08]         @ read-only
    ldr     r0, [r5, #0x08]
    RECORD  r0
    ldr     r0, [r5, #0x0C]         @ nothing there
    RECORD  r0
    ldr     r0, =0x161
    str     r0, [r5, #0x00]
    ldr     r0, [r5, #0x00]
    RECORD  r0                      @ word 6

    ldr     r0, [r6, #0x30]         @ RCSR
    RECORD  r0
    ldr     r0, [r6, #0x04]         @ PSSR
    RECORD  r0
    ldr     r0, =0x12345678
    str     r0, [r6, #0x08]         @ PSPR
    ldr     r0, [r6, #0x08]
    RECORD  r0
    ldr     r0, [r6, #0x34]         @ nothing there
    RECORD  r0                      @ word 10

    mov     r0, #3
    mcr     p14, 0, r0, c6, c0, 0   @ turbo with a frequency change
    MRC_RECORD p14, 0, c7, c0, 0    @ word 11: turbo
    MRC_RECORD p14, 0, c6, c0, 0
    MRC_RECORD p14, 0, c10, c0, 0
    mov     r0, #3
    mcr     p14, 0, r0, c7, c0, 0   @ sleep: noted, then on with the next one
    mrc     p14, 0, r1, c0, c0, 0   @ performance monitor: undefined
    mrc     p14, 0, r1, c6, c0, 1   @ undefined
    mcr     p14, 0, r0, c6, c1, 0   @ undefined
    MRC_RECORD p7, 0, c4, c1, 0     @ word 14
    mcr     p7, 0, r0, c4, c0, 0    @ undefined
    mrc     p7, 0, r1, c4, c0, 1    @ undefined
    mov     r0, #1
    mcr     p14, 0, r0, c7, c0, 0   @ idle: nothing to note
    mov     r0, #0
    mcr     p14, 0, r0, c6, c0, 0   @ turbo off, no frequency change
    MRC_RECORD p14, 0, c7, c0, 0    @ word 15
    RECORD  r10                     @ word 16: undefined instructions
    DONE

    COUNTING_UND_HANDLER

irq_handler:
fiq_handler:
    b       .
    .ltorg
