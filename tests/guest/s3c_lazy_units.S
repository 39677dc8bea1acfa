@ The watchdog, the timers, the ADC and the RTC looked at when they are not
@ due: first their counts, read after delays of a pseudo-random number of
@ turns while guest writes change them; then interrupts from a short timer
@ started at different turns, from an auto-reloading timer over several
@ periods, from the watchdog, from the ADC's conversions and from the RTC's
@ tick and alarm. The idle loop counts its turns in r7; every handler records INTOFFSET,
@ that count, the interrupted instruction's address and timer 0's count, so
@ that the mailbox shows at which instruction each interrupt was taken. The
@ last word written to the test port's echo is DONE_MARK.
#include "s3c_guest.h"

#define TCNTB1          0x18
#define TCNTO1          0x20
#define TCNTB2          0x24
#define TCNTO2          0x2C
#define TCNTB3          0x30
#define TCNTO3          0x38
#define I_TIMER1        11
#define I_TIMER2        12
#define I_ADC           31
#define I_RTC           30
#define RTCALM          0x50
#define ALMSEC          0x54
#define DONE_MARK       0xD0D0D0D0

@ r7 counts idle loops with the IRQs on until the handler has run \n times.
.macro WAIT_IRQS n
    mov     r10, #0
    msr     cpsr_c, #0x53
1:  add     r7, r7, #1
    POLL    r0
    cmp     r10, #\n
    blt     1b
    msr     cpsr_c, #0xD3
.endm

@ Unmasks main source \src alone.
.macro ONLY_IRQ src
    mvn     r0, #1 << \src
    str     r0, [r6, #INTMSK]
.endm

    START
    ldr     r11, =MAILBOX
    ldr     r5, =TMR_BASE
    ldr     r6, =IC_BASE
    ldr     r4, =WDT_BASE
    ldr     r3, =RTC_BASE
    ldr     r2, =ADC_BASE
    mov     r7, #0
    ldr     r8, =12345
    ldr     r9, =1103515245
    mvn     r0, #0
    str     r0, [r6, #INTMSK]
    mvn     r0, #(1 << SUB_ADC) | (1 << SUB_WDT)
    str     r0, [r6, #INTSUBMSK]

    @ Counts: timer 0 auto-reloading (prescaler 2, divider 1/4, 300),
    @ timer 3 one-shot (prescaler 1, divider 1/2, 2000), the watchdog
    @ counting without interrupt or reset and starting again from WTDAT 1
    @ every 32 steps (prescaler 0, divide by 16), the RTC ticking every
    @ 101st step.
    ldr     r0, =0x0102
    str     r0, [r5, #TCFG0]
    mov     r0, #0x0001
    str     r0, [r5, #TCFG1]
    ldr     r0, =300
    str     r0, [r5, #TCNTB0]
    ldr     r0, =2000
    str     r0, [r5, #TCNTB3]
    ldr     r0, =0x2000A            @ manual updates, timer 0 auto-reload
    str     r0, [r5, #TCON]
    ldr     r0, =0x10009            @ both started
    str     r0, [r5, #TCON]
    mov     r0, #1
    str     r0, [r4, #WTDAT]
    mov     r0, #0x20
    str     r0, [r4, #WTCON]
    mov     r0, #0x80 | 100
    str     r0, [r3, #TICNT]
    mov     r12, #0
sample:
    mla     r8, r9, r8, r8
    add     r8, r8, #0x3000
    mov     r1, r8, lsr #23
    add     r1, r1, #1
1:  subs    r1, r1, #1
    bne     1b
    cmp     r12, #10                @ a conversion of input 0
    ldreq   r0, =0x3FC1
    streq   r0, [r2, #ADCCON]
    cmp     r12, #20                @ a new reload, taken at timer 0's next step
    ldreq   r0, =77
    streq   r0, [r5, #TCNTB0]
    ldreq   r0, =0x1000A
    streq   r0, [r5, #TCON]
    ldreq   r0, =0x10009
    streq   r0, [r5, #TCON]
    cmp     r12, #30                @ the watchdog counter rewritten
    moveq   r0, #40
    streq   r0, [r4, #WTCNT]
    cmp     r12, #36                @ a faster prescaler under running timers
    ldreq   r0, =0x0300
    streq   r0, [r5, #TCFG0]
    ldr     r0, [r5, #TCNTO0]
    RECORD  r0
    ldr     r0, [r5, #TCNTO3]
    RECORD  r0
    ldr     r0, [r5, #TCON]
    RECORD  r0
    ldr     r0, [r4, #WTCNT]
    RECORD  r0
    ldr     r0, [r6, #SRCPND]
    RECORD  r0
    ldr     r0, [r3, #BCDSEC]
    RECORD  r0
    ldr     r0, [r2, #ADCCON]
    RECORD  r0
    POLL    r0
    add     r12, r12, #1
    cmp     r12, #48
    blt     sample
    mvn     r0, #0
    str     r0, [r6, #SRCPND]
    mov     r0, #0
    str     r0, [r3, #TICNT]
    str     r0, [r4, #WTCON]

    @ Timer 1 one-shot, counting at every prescaler tick, started with
    @ 0, 1, 2 and 7 and one turn later each time.
    ONLY_IRQ I_TIMER1
    mov     r0, #0
    str     r0, [r5, #TCFG0]
    ldr     r0, =0x71
    str     r0, [r5, #TCFG1]
    mov     r12, #0
short:
    ldr     r1, =short_reloads
    ldr     r0, [r1, r12, lsl #2]
    str     r0, [r5, #TCNTB1]
    ldr     r0, =0x209              @ timer 0 as before, timer 1 updated
    str     r0, [r5, #TCON]
    mov     r1, r12
1:  subs    r1, r1, #1              @ one more turn before the start each time
    bge     1b
    ldr     r0, =0x109
    str     r0, [r5, #TCON]
    WAIT_IRQS 1
    add     r12, r12, #1
    cmp     r12, #4
    blt     short
    @ A pending manual update counts, not the count it replaces: timer 1
    @ far from 0, then 3 and a start in one write.
    ldr     r0, =60000
    str     r0, [r5, #TCNTB1]
    ldr     r0, =0xB09
    str     r0, [r5, #TCON]
    mov     r0, #3
    str     r0, [r5, #TCNTB1]
    ldr     r0, =0x309
    str     r0, [r5, #TCON]
    WAIT_IRQS 1

    @ Timer 2 auto-reloading (prescaler 1, divider 1/8, 40): six periods.
    ONLY_IRQ I_TIMER2
    mov     r0, #0x0100
    str     r0, [r5, #TCFG0]
    ldr     r0, =0x271
    str     r0, [r5, #TCFG1]
    mov     r0, #40
    str     r0, [r5, #TCNTB2]
    ldr     r0, =0xA009
    str     r0, [r5, #TCON]
    ldr     r0, =0x9009
    str     r0, [r5, #TCON]
    WAIT_IRQS 6
    mov     r0, #0x9
    str     r0, [r5, #TCON]

    @ The watchdog interrupting (prescaler 1, divide by 32, WTDAT 3).
    ONLY_IRQ I_WDT_2410
    mov     r0, #3
    str     r0, [r4, #WTDAT]
    ldr     r0, =0x012C
    str     r0, [r4, #WTCON]
    WAIT_IRQS 3
    mov     r0, #0
    str     r0, [r4, #WTCON]

    @ Two conversions of input 0, the second started at once from the first's
    @ handler.
    ONLY_IRQ I_ADC
    mov     r0, #0
    str     r0, [r2, #ADCTSC]
    ldr     r0, =0x3FC1
    str     r0, [r2, #ADCCON]
    WAIT_IRQS 2

    @ The RTC's tick every third step.
    ONLY_IRQ I_TICK
    mov     r0, #0x82
    str     r0, [r3, #TICNT]
    WAIT_IRQS 3
    mov     r0, #0
    str     r0, [r3, #TICNT]

    @ The alarm on second 11, which interrupts at every step of it: three.
    ONLY_IRQ I_RTC
    mov     r0, #0x10
    str     r0, [r3, #BCDSEC]
    mov     r0, #0x11
    str     r0, [r3, #ALMSEC]
    mov     r0, #0x41
    str     r0, [r3, #RTCALM]
    WAIT_IRQS 3
    mov     r0, #0
    str     r0, [r3, #RTCALM]

    ldr     r0, =PROBE
    ldr     r1, =DONE_MARK
    str     r1, [r0, #PROBE_ECHO]
    DONE

irq_handler:
    stmfd   sp!, {r0-r3, lr}
    ldr     r0, [r6, #INTOFFSET]
    RECORD  r0
    RECORD  r7
    sub     r1, lr, #4
    RECORD  r1
    ldr     r1, [r5, #TCNTO0]
    RECORD  r1
    cmp     r0, #I_ADC              @ the first conversion starts the second
    bne     1f
    ldr     r1, =ADC_BASE
    ldr     r2, [r1, #ADCDAT0]
    RECORD  r2
    cmp     r10, #0
    ldreq   r2, =0x3FC1
    streq   r2, [r1, #ADCCON]
1:  ldr     r1, =0x7FFF
    str     r1, [r6, #SUBSRCPND]
    mov     r1, #1
    mov     r1, r1, lsl r0
    str     r1, [r6, #SRCPND]
    str     r1, [r6, #INTPND]
    add     r10, r10, #1
    ldmfd   sp!, {r0-r3, lr}
    subs    pc, lr, #4

fiq_handler:
    b       .
    .ltorg
short_reloads:
    .word   0, 1, 2, 7
