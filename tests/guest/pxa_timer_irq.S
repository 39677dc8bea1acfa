@ An OS timer match on OSMR0 = 100 with the IRQ enabled: the handler records
@ OSCR, the interrupted instruction, OSSR and the interrupted mode's status.
#include "pxa_guest.h"

#define MATCH 100

    START
    TIMER0_IRQ MATCH
    msr     cpsr_c, #0x53           @ SVC, IRQ on, FIQ off
spin:
    add     r4, r4, #1
    b       spin

irq_handler:
    ldr     r1, =MAILBOX
    ldr     r0, [r5, #OSCR]
    str     r0, [r1, #4]
    sub     r0, lr, #4
    str     r0, [r1, #8]
    ldr     r0, [r5, #OSSR]
    str     r0, [r1, #12]
    mrs     r0, spsr
    str     r0, [r1, #16]
    DONE

fiq_handler:
und_handler:
    b       .
    .ltorg
