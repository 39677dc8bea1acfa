@ The PXA27x interrupt controller as coprocessor 6, with timer 1 pending
@ (OSMR1 matched at once) and both CPU interrupts masked. Reads land in the
@ mailbox from word 1; refused forms count in r10.
#include "pxa_guest.h"

.macro MRC6_RECORD crn
    MRC_RECORD p6, 0, \crn, c0, 0
.endm

    START
    ALLOW_COPROCESSORS
    ldr     r11, =MAILBOX + 4
    mov     r10, #0
    ldr     r5, =TIMR_BASE
    ldr     r6, =IC_BASE
    mov     r0, #2
    str     r0, [r5, #OIER]
    ldr     r0, [r5, #OSCR]
    str     r0, [r5, #0x04]         @ OSMR1 = OSCR: timer 1 (source 27) pending

    MRC6_RECORD c4                  @ 1: ICPR
    MRC6_RECORD c0                  @ 2: ICIP, masked
    mov     r0, #1 << 27
    mcr     p6, 0, r0, c1, c0, 0    @ ICMR
    MRC6_RECORD c0                  @ 3: ICIP
    ldr     r0, [r6, #ICMR]
    RECORD  r0                      @ 4: ICMR over the bus
    mov     r0, #1 << 27
    mcr     p6, 0, r0, c2, c0, 0    @ ICLR: to FIQ
    MRC6_RECORD c0                  @ 5: ICIP
    MRC6_RECORD c3                  @ 6: ICFP
    MRC6_RECORD c2                  @ 7: ICLR
    ldr     r0, =0x8000001B
    str     r0, [r6, #0x1C]         @ IPR0: source 27
    MRC6_RECORD c5                  @ 8: ICHP
    mov     r0, #2
    mcr     p6, 0, r0, c7, c0, 0    @ ICMR2
    mov     r0, #4
    mcr     p6, 0, r0, c8, c0, 0    @ ICLR2
    MRC6_RECORD c7                  @ 9
    MRC6_RECORD c8                  @ 10
    ldr     r0, [r6, #0xA0]
    RECORD  r0                      @ 11: ICMR2 over the bus
    MRC6_RECORD c6                  @ 12: ICIP2
    MRC6_RECORD c9                  @ 13: ICFP2
    MRC6_RECORD c10                 @ 14: ICPR2
    mcr     p6, 0, r0, c0, c0, 0    @ ICIP is read-only: undefined
    mrc     p6, 0, r1, c11, c0, 0   @ no register: undefined
    mrc     p6, 0, r1, c1, c0, 1    @ undefined
    mrc     p6, 1, r1, c1, c0, 0    @ undefined
    mrc     p6, 0, r1, c1, c1, 0    @ undefined
    RECORD  r10                     @ 15
    DONE

    COUNTING_UND_HANDLER

irq_handler:
fiq_handler:
    b       .
    .ltorg
