@ Timer 0 interrupts (reload 100, prescaler 0, divider 1/2): the handler
@ reads the timer-1 clock at its first instruction, records it with the
@ interrupt controller's view, acknowledges, and
@ after the third interrupt ends the run.
#include "s3c_guest.h"

    START
    ldr     r11, =MAILBOX
    mov     r10, #0
    CLOCK_TIMER1
    mov     r0, #100
    str     r0, [r5, #TCNTB0]
    ldr     r0, =0xB00 | 0x0B       @ and timer 0: start, manual update, auto-reload
    str     r0, [r5, #TCON]
    mvn     r0, #1 << I_TIMER0
    str     r0, [r6, #INTMSK]
    IDLE_WITH_IRQS

irq_handler:
    IRQ_ENTRY_CLOCKED
    ldr     r0, [r6, #INTPND]
    RECORD  r0
    ldr     r0, [r6, #SRCPND]
    and     r0, r0, #1 << I_TIMER0
    RECORD  r0
    ACK     I_TIMER0, r0
    ldr     r0, [r6, #INTOFFSET]
    RECORD  r0
    IRQ_RETURN_OR_DONE 3

fiq_handler:
    b       .
    .ltorg
