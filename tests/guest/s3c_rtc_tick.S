@ RTC tick interrupts with count 3: one every 4 RTC steps, 64 turns. The
@ handler records the timer-1 clock and INTOFFSET; three ticks end the run
@ with BCDSEC.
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
    ldr     r9, [r5, #TCNTO1]
    stmfd   sp!, {r0-r3, lr}
    RECORD  r9
    ldr     r0, [r6, #INTOFFSET]
    RECORD  r0
    ACK     I_TICK, r0
    add     r10, r10, #1
    cmp     r10, #3
    bne     1f
    ldrb    r0, [r7, #BCDSEC]
    RECORD  r0
    DONE
1:  ldmfd   sp!, {r0-r3, lr}
    subs    pc, lr, #4

fiq_handler:
    b       .
    .ltorg
