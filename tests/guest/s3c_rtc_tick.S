@ RTC tick interrupts with count 3: one every 4 RTC steps, 64 turns. The
@ handler records the timer-1 clock, INTOFFSET and BCDSEC; three ticks end
@ the run.
#include "s3c_guest.h"

    START
    ldr     r11, =MAILBOX
    mov     r10, #0
    CLOCK_TIMER1
    mvn     r0, #1 << I_TICK
    str     r0, [r6, #INTMSK]
    ldr     r7, =RTC_BASE
    mov     r0, #0x83
    strb    r0, [r7, #TICNT]
    IDLE_WITH_IRQS

irq_handler:
    IRQ_ENTRY_CLOCKED
    ldrb    r0, [r7, #BCDSEC]
    RECORD  r0
    ACK     I_TICK, r0
    IRQ_RETURN_OR_DONE 3

fiq_handler:
    b       .
    .ltorg
