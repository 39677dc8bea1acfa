@ The watchdog in interrupt mode (prescaler 0, divide by 16, WTDAT 2): an
@ interrupt every third counter step, 48 watchdog steps apart. On the S3C2440
@ it is sub-source 45 of source 9, on the S3C2410 source 9 itself. The
@ handler records the timer-1 clock, INTOFFSET, SUBSRCPND and WTCNT; two
@ interrupts end the run.
#include "s3c_guest.h"

    START
    ldr     r11, =MAILBOX
    mov     r10, #0
    CLOCK_TIMER1
    ldr     r0, =GPIO_BASE
    ldr     r0, [r0, #GSTATUS1]
    ldr     r1, =GSTATUS1_2440
    cmp     r0, r1
    mvneq   r0, #1 << SUB_WDT
    streq   r0, [r6, #INTSUBMSK]
    mvn     r0, #1 << I_WDT_2410
    str     r0, [r6, #INTMSK]
    ldr     r7, =WDT_BASE
    mov     r0, #2
    str     r0, [r7, #WTDAT]
    mov     r0, #0x24               @ enabled, interrupt, prescaler 0
    str     r0, [r7, #WTCON]
    IDLE_WITH_IRQS

irq_handler:
    IRQ_ENTRY_CLOCKED
    ldr     r0, [r6, #SUBSRCPND]
    RECORD  r0
    ldr     r0, [r7, #WTCNT]
    RECORD  r0
    mov     r0, #1 << SUB_WDT
    str     r0, [r6, #SUBSRCPND]
    ACK     I_WDT_2410, r0
    IRQ_RETURN_OR_DONE 2

fiq_handler:
    b       .
    .ltorg
