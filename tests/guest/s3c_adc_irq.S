@ A conversion of analogue input 2, then a wait for the stylus. Both come as
@ sub-sources of source 31 (42 conversion, 41 touch). The handler records
@ INTOFFSET, SUBSRCPND and ADCDAT0 (conversion) or 0 (touch); the
@ guest tells the test through the port's echo word that it waits for the
@ pen (1), and ends the run after the touch.
#include "s3c_guest.h"

#define SUB_TC          9

    START
    ldr     r11, =MAILBOX
    mov     r10, #0
    ldr     r6, =IC_BASE
    ldr     r7, =ADC_BASE
    mvn     r0, #(1 << SUB_ADC) | (1 << SUB_TC)
    str     r0, [r6, #INTSUBMSK]
    mvn     r0, #1 << I_ADC_TC
    str     r0, [r6, #INTMSK]
    mov     r0, #0
    str     r0, [r7, #ADCTSC]
    ldr     r0, =0x3FC0 | (2 << 3) | 1  @ prescaler, input 2, start
    str     r0, [r7, #ADCCON]
    msr     cpsr_c, #0x53
1:  POLL    r0
    cmp     r10, #1
    bne     1b
    mov     r0, #0xD3               @ wait for pen down, XY conversions
    str     r0, [r7, #ADCTSC]
    ldr     r1, =PROBE
    mov     r0, #1
    str     r0, [r1, #PROBE_ECHO]
2:  POLL    r0
    b       2b

irq_handler:
    IRQ_ENTRY
    ldr     r1, [r6, #SUBSRCPND]
    RECORD  r1
    tst     r1, #1 << SUB_ADC
    ldrne   r0, [r7, #ADCDAT0]
    moveq   r0, #0
    RECORD  r0
    str     r1, [r6, #SUBSRCPND]
    ACK     I_ADC_TC, r0
    IRQ_RETURN_OR_DONE 2

fiq_handler:
    b       .
    .ltorg
