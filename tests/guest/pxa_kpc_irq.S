@ The PXA27x keypad controller's interrupt reaching a guest: automatic scan
@ on activity over rows 0-2 and columns 0-3 with the matrix interrupt
@ enabled; the test closes a contact while the guest waits with IRQs on.
@ The handler records the scan and the interrupt state in the mailbox.
#include "pxa_guest.h"

#define KPC_BASE        0x41500000
#define KPC             0x00
#define KPAS            0x20
#define KPASMKP1        0x30
#define I_KEYPAD        4

    START
    ldr     r11, =MAILBOX + 4
    ldr     r6, =IC_BASE
    mov     r0, #1 << I_KEYPAD
    str     r0, [r6, #ICMR]
    ldr     r5, =KPC_BASE
    ldr     r0, =0x29801800
    str     r0, [r5, #KPC]
    msr     cpsr_c, #0x53               @ SVC, IRQs on
wait:
    b       wait

irq_handler:
    ldr     r0, [r6, #ICIP]
    RECORD  r0                          @ 1: ICIP
    ldr     r0, [r5, #KPAS]
    RECORD  r0                          @ 2
    ldr     r0, [r5, #KPASMKP1]
    RECORD  r0                          @ 3
    ldr     r0, [r5, #KPC]
    RECORD  r0                          @ 4: KPC with the matrix interrupt, cleared by the read
    ldr     r0, [r6, #ICIP]
    RECORD  r0                          @ 5: ICIP
    DONE

und_handler:
fiq_handler:
    b       .
    .ltorg
