@ MPU timer 1 loaded with 99, started at the CPU's rate with the prescaler
@ at 2 and no reload; straight-line code counts the instructions in r4 until
@ the IRQ. The handler records r4, SIR_IRQ, the count, the control register,
@ ITR after the acknowledge, a second SIR_IRQ, the interrupted instruction
@ and the interrupted mode's status.
#include "omap_guest.h"

#define LOAD 99

    START
    UNMASK_ONLY I_TIMER_1
    ldr     r5, =TMR1_BASE
    ldr     r0, =LOAD
    str     r0, [r5, #LOAD_TIM]
    mov     r4, #0
    msr     cpsr_c, #0x53           @ SVC, IRQ on, FIQ off
    mov     r0, #1                  @ ST
    str     r0, [r5, #CNTL_TIMER]
count:
    .rept 300
    add     r4, r4, #1
    .endr
    b       .
    .global count

irq_handler:
    ldr     r11, =MAILBOX + 4
    RECORD  r4
    RECORD_LDR r6, SIR_IRQ
    RECORD_LDR r5, READ_TIM
    RECORD_LDR r5, CNTL_TIMER
    RECORD_LDR r6, ITR
    RECORD_LDR r6, SIR_IRQ
    sub     r0, lr, #4
    RECORD  r0
    mrs     r0, spsr
    RECORD  r0
    DONE

fiq_handler:
und_handler:
    b       .
    .ltorg
