@ The watchdog taken out of watchdog mode and run as a timer: load value 1,
@ prescaler 2, no reload. Its expiry on the fourth tick (every 4096 turns)
@ interrupts; the handler records SIR_IRQ, the mode register and the
@ control register.
#include "omap_guest.h"

    START
    UNMASK_ONLY I_WDT
    WDT_OFF
    ldr     r5, =WDT_BASE
    mov     r0, #1
    strh    r0, [r5, #WDT_LOAD]
    msr     cpsr_c, #0x53
    mov     r0, #0x80               @ ST
    strh    r0, [r5, #WDT_CNTL]
1:  b       1b

irq_handler:
    ldr     r11, =MAILBOX + 4
    RECORD_LDR r6, SIR_IRQ
    RECORD_LDR r5, WDT_MODE, ldrh
    RECORD_LDR r5, WDT_CNTL, ldrh
    DONE

fiq_handler:
und_handler:
    b       .
    .ltorg
