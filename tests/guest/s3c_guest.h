@ Register addresses and helpers for the S3C24xx guest programs.

#define MAILBOX         0x30000000      /* results, word by word */
#define STACK_TOP       0x30010000
#define PROBE           0x28000000      /* the unit tests' test port */
#define PROBE_ECHO      0x00
#define PROBE_DONE      0x04

#define IC_BASE         0x4A000000
#define SRCPND          0x00
#define INTMOD          0x04
#define INTMSK          0x08
#define INTPND          0x10
#define INTOFFSET       0x14
#define SUBSRCPND       0x18
#define INTSUBMSK       0x1C

#define TMR_BASE        0x51000000
#define TCFG0           0x00
#define TCFG1           0x04
#define TCON            0x08
#define TCNTB0          0x0C
#define TCNTO0          0x14

#define WDT_BASE        0x53000000
#define WTCON           0x00
#define WTDAT           0x04
#define WTCNT           0x08

#define RTC_BASE        0x57000000
#define TICNT           0x44
#define BCDSEC          0x70

#define ADC_BASE        0x58000000
#define ADCCON          0x00
#define ADCTSC          0x04
#define ADCDAT0         0x0C

#define LCD_BASE        0x4D000000
#define LCDCON1         0x00
#define LCDCON2         0x04
#define LCDCON3         0x08
#define LCDCON5         0x10
#define LCDSADDR1       0x14
#define LCDINTPND       0x54
#define LCDSRCPND       0x58
#define LCDINTMSK       0x5C

#define I_TICK          8
#define I_WDT_2410      9
#define I_TIMER0        10
#define I_LCD           16
#define I_ADC_TC        31
#define SUB_ADC         10              /* sub-source 42 in SUBSRCPND */
#define SUB_WDT         13              /* sub-source 45, S3C2440 */

@ The exception vectors at address 0: reset to `reset`, IRQ and FIQ to the
@ program's handlers, the rest hang.
.macro VECTORS
    b       reset
    b       .
    b       .
    b       .
    b       .
    b       .
    b       irq_handler
    b       fiq_handler
.endm

@ Stacks for the IRQ and FIQ modes below STACK_TOP, then SVC with both
@ interrupts still masked. The watchdog is stopped, so that it cannot end a
@ long test.
.macro START
    .section .text.start, "ax"
    .global _start
_start:
    VECTORS
reset:
    msr     cpsr_c, #0xD2
    ldr     sp, =STACK_TOP
    msr     cpsr_c, #0xD1
    ldr     sp, =STACK_TOP - 0x400
    msr     cpsr_c, #0xD3
    ldr     sp, =STACK_TOP - 0x800
    ldr     r0, =WDT_BASE
    mov     r1, #0
    str     r1, [r0, #WTCON]
.endm

@ Results go to successive mailbox words through r11.
.macro RECORD reg
    str     \reg, [r11], #4
.endm

@ One access to the test port, which lets the test see the time pass and
@ end a run that takes too long. Clobbers \tmp.
.macro POLL tmp
    ldr     \tmp, =PROBE
    ldr     \tmp, [\tmp, #PROBE_ECHO]
.endm

@ Ends the run: the test port stops the loop.
.macro DONE
    ldr     r0, =PROBE
    str     r0, [r0, #PROBE_DONE]
    b       .
.endm

#define TCNTB1          0x18
#define TCNTO1          0x20
#define GPIO_BASE       0x56000000
#define GSTATUS1        0xB0
#define GSTATUS1_2440   0x32440001

@ Timer 1 as a clock for the handlers: with prescaler 0 and MUX 7 it counts
@ down from 0xFFFF by one every timer step, that is every second turn.
@ Leaves r5 = TMR_BASE and r6 = IC_BASE.
.macro CLOCK_TIMER1
    ldr     r5, =TMR_BASE
    ldr     r6, =IC_BASE
    mov     r0, #0
    str     r0, [r5, #TCFG0]
    mov     r0, #0x70
    str     r0, [r5, #TCFG1]
    ldr     r0, =0xFFFF
    str     r0, [r5, #TCNTB1]
    mov     r0, #0xB00              @ timer 1: start, manual update, auto-reload
    str     r0, [r5, #TCON]
.endm

@ IRQs on in SVC mode, then the idle loop, which polls the test port.
.macro IDLE_WITH_IRQS
    msr     cpsr_c, #0x53
1:  POLL    r0
    b       1b
.endm

@ The acknowledge sequence for main source \src: SRCPND, then INTPND.
.macro ACK src, tmp
    mov     \tmp, #1 << \src
    str     \tmp, [r6, #SRCPND]
    str     \tmp, [r6, #INTPND]
.endm

@ The start of an IRQ handler: saves r0-r3 and lr and records INTOFFSET
@ (r6 = IC_BASE).
.macro IRQ_ENTRY
    stmfd   sp!, {r0-r3, lr}
    ldr     r0, [r6, #INTOFFSET]
    RECORD  r0
.endm

@ The same, having first read the timer-1 clock (r5 = TMR_BASE) at the
@ handler's first instruction and recorded it.
.macro IRQ_ENTRY_CLOCKED
    ldr     r9, [r5, #TCNTO1]
    stmfd   sp!, {r0-r3, lr}
    RECORD  r9
    ldr     r0, [r6, #INTOFFSET]
    RECORD  r0
.endm

@ The end of an IRQ handler: counts the interrupt in r10 and ends the run at
@ the \count-th; otherwise returns to the interrupted code.
.macro IRQ_RETURN_OR_DONE count
    add     r10, r10, #1
    cmp     r10, #\count
    bne     1f
    DONE
1:  ldmfd   sp!, {r0-r3, lr}
    subs    pc, lr, #4
.endm

@ A \size x \size RGB565 TFT screen from \fb, halfwords in address order
@ (HWSWP), switched on; r7 = LCD_BASE. \intmsk goes to LCDINTMSK.
.macro LCD_TFT16 size, fb, intmsk
    ldr     r7, =LCD_BASE
    ldr     r0, =(\size - 1) << 14
    str     r0, [r7, #LCDCON2]
    ldr     r0, =(\size - 1) << 8
    str     r0, [r7, #LCDCON3]
    mov     r0, #1
    str     r0, [r7, #LCDCON5]
    ldr     r0, =\fb >> 1
    str     r0, [r7, #LCDSADDR1]
    mov     r0, #\intmsk
    str     r0, [r7, #LCDINTMSK]
    ldr     r0, =(12 << 1) | (3 << 5) | 1
    str     r0, [r7, #LCDCON1]
.endm
