@ A guest that lives on MPU timer 1: an interrupt every 2000 instructions,
@ and after the twentieth it says so through the semihosting call, then
@ idles on.
#include "omap_guest.h"

#define LOAD 999
#define REPORT_AT 20

    START
    WDT_OFF
    UNMASK_ONLY I_TIMER_1
    ldr     r5, =TMR1_BASE
    ldr     r0, =LOAD
    str     r0, [r5, #LOAD_TIM]
    mov     r0, #3                  @ ST and AR
    str     r0, [r5, #CNTL_TIMER]
    mov     r4, #0
    msr     cpsr_c, #0x53
    REPORT_AT_COUNT REPORT_AT, message

irq_handler:
    stmfd   sp!, {r0}
    ldr     r0, [r6, #SIR_IRQ]      @ acknowledges the timer
    add     r4, r4, #1
    ldmfd   sp!, {r0}
    subs    pc, lr, #4

fiq_handler:
und_handler:
    b       .

message:
    .asciz  "20 timer interrupts\n"
    .align  2
    .ltorg
