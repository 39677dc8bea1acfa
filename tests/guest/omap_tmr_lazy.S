@ The MPU timers at work in every way a guest sees them: the counts of
@ timers 2 and 3 read at odd distances, at both rates, across a prescaler
@ change and a stop and start; timer 1 reloading over five periods with its
@ interrupt taken each time (at the CPU's rate, and at an eighth of it
@ with a period longer than the run loop's quiet stretches); and one-shot loads
@ of 0 started at several distances from the last, which expire within a
@ few turns. The handler records the instructions counted since the start,
@ the interrupted instruction, the count and SIR_IRQ.
#include "omap_guest.h"

#define TMR2_BASE       (TMR1_BASE + 0x100)
#define TMR3_BASE       (TMR1_BASE + 0x200)
#define CKCTL           0xFFFECE00
#define CKCTL_FULL      0x3000          /* the timers at the CPU's rate */
#define CKCTL_EIGHTH    0x2000
#define ST              1
#define AR              2
#define PTV(n)          ((n) << 2)
#define PERIODS         5

.macro SAMPLE
    RECORD_LDR r8, READ_TIM
    RECORD_LDR r9, READ_TIM
.endm

@ The timer at `tmr` given `cntl`, and the counts `delay` later.
.macro CNTL_SAMPLE tmr, cntl, delay
    mov     r0, #\cntl
    str     r0, [\tmr, #CNTL_TIMER]
    DELAY   \delay
    SAMPLE
.endm

.macro RATE ckctl
    ldr     r1, =CKCTL
    ldr     r0, =\ckctl
    strh    r0, [r1]
.endm

@ Timer 1 loaded with `load` and started with `cntl`, IRQs on until the
@ handler has seen `irqs` interrupts; r4 counts the loop's passes.
.macro TIMER1_RUN load, cntl, irqs
    mov     r10, #0
    mov     r4, #0
    ldr     r0, =\load
    str     r0, [r5, #LOAD_TIM]
    msr     cpsr_c, #0x53
    mov     r0, #\cntl
    str     r0, [r5, #CNTL_TIMER]
1:  add     r4, r4, #1
    cmp     r10, #\irqs
    blo     1b
    msr     cpsr_c, #0xD3
.endm

@ A one-shot load of 0 after `delay`, while straight-line code counts in r4.
.macro ONE_SHOT delay
    mov     r0, #0
    str     r0, [r5, #LOAD_TIM]
    DELAY   \delay
    mov     r10, #0
    mov     r4, #0
    msr     cpsr_c, #0x53
    mov     r0, #ST
    str     r0, [r5, #CNTL_TIMER]
    .rept 12
    add     r4, r4, #1
    .endr
    msr     cpsr_c, #0xD3
.endm

    START
    WDT_OFF
    UNMASK_ONLY I_TIMER_1
    ldr     r11, =MAILBOX + 4
    ldr     r5, =TMR1_BASE
    ldr     r8, =TMR2_BASE
    ldr     r9, =TMR3_BASE
    ldr     r0, =0xFFFFF
    str     r0, [r8, #LOAD_TIM]
    mov     r0, #ST | AR | PTV(1)
    str     r0, [r8, #CNTL_TIMER]
    mov     r0, #40
    str     r0, [r9, #LOAD_TIM]
    mov     r0, #ST | AR
    str     r0, [r9, #CNTL_TIMER]
    SAMPLE
    DELAY   1
    SAMPLE
    DELAY   2
    SAMPLE
    DELAY   37
    SAMPLE
    DELAY   300
    SAMPLE
    SAMPLE
    RATE    CKCTL_EIGHTH
    SAMPLE
    DELAY   5
    SAMPLE
    DELAY   123
    SAMPLE
    CNTL_SAMPLE r8, ST | AR | PTV(7), 700
    RATE    CKCTL_FULL
    DELAY   1000
    SAMPLE
    CNTL_SAMPLE r9, AR, 50
    CNTL_SAMPLE r9, ST | AR | PTV(2), 9

    TIMER1_RUN 20, ST | AR, PERIODS
    RATE    CKCTL_EIGHTH
    TIMER1_RUN 1, ST | AR | PTV(3), PERIODS
    RATE    CKCTL_FULL
    ONE_SHOT 1
    ONE_SHOT 17
    ONE_SHOT 90
    ONE_SHOT 201
    SAMPLE
    DONE

irq_handler:
    RECORD  r4
    sub     r0, lr, #4
    RECORD  r0
    RECORD_LDR r5, READ_TIM
    RECORD_LDR r6, SIR_IRQ
    add     r10, r10, #1
    cmp     r10, #PERIODS
    moveq   r0, #0
    streq   r0, [r5, #CNTL_TIMER]
    subs    pc, lr, #4

fiq_handler:
und_handler:
    b       .
    .ltorg
