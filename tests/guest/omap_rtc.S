@ The RTC's timer interrupt once a second (every 2^20 turns), through level
@ 2: the handler records level 2's SIR_IRQ and the seconds register, twice,
@ acknowledging in between; the second interrupt is one second later.
#include "omap_guest.h"

    START
    UNMASK_ONLY I_LEVEL_2, I2_RTC_TICK
    ldr     r5, =RTC_BASE
    mov     r0, #0x04               @ timer interrupt every second
    strb    r0, [r5, #RTC_INTERRUPTS]
    ldr     r11, =MAILBOX + 4
    msr     cpsr_c, #0x53
1:  b       1b

irq_handler:
    RECORD_LDR r7, SIR_IRQ
    RECORD_LDR r5, RTC_SECONDS, ldrb
    ldr     r0, =MAILBOX + 20
    cmp     r11, r0
    subnes  pc, lr, #4
    DONE

fiq_handler:
und_handler:
    b       .
    .ltorg
