@ The RTC's 1 Hz interrupt: the handler records OSCR, RCNR, RTSR and ICIP,
@ clears HZ keeping HZE, and records RTSR and ICPR after that.
#include "pxa_guest.h"

    START
    ldr     r5, =RTC_BASE
    ldr     r6, =IC_BASE
    mov     r0, #0x08               @ HZE
    str     r0, [r5, #RTSR]
    mov     r0, #1 << I_RTC_HZ
    str     r0, [r6, #ICMR]
    msr     cpsr_c, #0x53
1:  b       1b

irq_handler:
    ldr     r1, =MAILBOX
    ldr     r2, =TIMR_BASE
    ldr     r0, [r2, #OSCR]
    str     r0, [r1, #4]
    ldr     r0, [r5, #RCNR]
    str     r0, [r1, #8]
    ldr     r0, [r5, #RTSR]
    str     r0, [r1, #12]
    ldr     r0, [r6, #ICIP]
    str     r0, [r1, #16]
    mov     r0, #0x0A               @ clear HZ, keep HZE
    str     r0, [r5, #RTSR]
    ldr     r0, [r5, #RTSR]
    str     r0, [r1, #20]
    ldr     r0, [r6, #ICPR]
    str     r0, [r1, #24]
    DONE

fiq_handler:
und_handler:
    b       .
    .ltorg
