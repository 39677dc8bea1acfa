/* Gives assembly guests offsets to add to a peripheral's base address, and macros that expand in
   place into the set-up steps. State passes between them in fixed registers, so a value kept in
   r0, r1, r2, r5 or r6 may not outlive an expansion. TIMER0_IRQ stores whole words to ICMR and
   OIER, which drops sources enabled earlier. For paging, CLEAR_TTB comes first, then the program's
   own section entries, including one for the running code, and MMU_ON last, since the next fetches
   are already translated. CLEAR_TTB zeroes 4096 words, so the table needs 16 KB, aligned to 16 KB. */
@ Register addresses and helpers for the PXA guest programs.

#define MAILBOX         0xA0000000      /* word 0: done marker, then results */
#define MAILBOX_DONE    0x600D600D
#define STACK_TOP       0xA0010000

#include "guest_start.h"

#define IC_BASE         0x40D00000
#define ICIP            0x00
#define ICMR            0x04
#define ICLR            0x08
#define ICFP            0x0C
#define ICPR            0x10

#define TIMR_BASE       0x40A00000
#define OSMR0           0x00
#define OSCR            0x10
#define OSSR            0x14
#define OIER            0x1C

#define RTC_BASE        0x40900000
#define RCNR            0x00
#define RTSR            0x08

#define CLK_BASE        0x41300000
#define PWR_BASE        0x40F00000

#define DMA_BASE        0x40000000
#define DCSR0           0x000
#define DINT            0x0F0
#define DDADR0          0x200

#define LCD_BASE        0x44000000
#define LCCR0           0x000
#define LCCR1           0x004
#define LCCR2           0x008
#define LCCR3           0x00C
#define FBR0            0x020
#define LCSR            0x038
#define FDADR0          0x200

#define I_LCD           17
#define I_DMA           25
#define I_TIMR0         26
#define I_RTC_HZ        30

@ OS timer 0 matching at `match`, enabled in the timer and unmasked in the
@ interrupt controller; leaves r5 = TIMR_BASE and r6 = IC_BASE.
.macro TIMER0_IRQ match
    ldr     r5, =TIMR_BASE
    ldr     r6, =IC_BASE
    mov     r0, #1 << I_TIMR0
    str     r0, [r6, #ICMR]
    ldr     r0, =\match
    str     r0, [r5, #OSMR0]
    mov     r0, #1
    str     r0, [r5, #OIER]
.endm

@ LCD channel 0 on one frame descriptor at \desc that loops on itself: a
@ \width x \height RGB565 frame at \fb, start-of-frame interrupt on. The
@ controller stays disabled; leaves r0 = \desc and r5 = LCD_BASE.
.macro LCD_FRAME desc, fb, width, height
    ldr     r0, =\desc
    str     r0, [r0]                @ next: itself
    ldr     r1, =\fb
    str     r1, [r0, #4]
    mov     r1, #0
    str     r1, [r0, #8]
    ldr     r1, =(1 << 22) | (\width * \height * 2)
    str     r1, [r0, #12]
    ldr     r5, =LCD_BASE
    ldr     r1, =\width - 1
    str     r1, [r5, #LCCR1]
    ldr     r1, =\height - 1
    str     r1, [r5, #LCCR2]
    mov     r1, #4 << 24            @ 16 bits per pixel
    str     r1, [r5, #LCCR3]
    str     r0, [r5, #FDADR0]
.endm

.macro LCD_SQUARE_FRAME desc, fb, width
    LCD_FRAME \desc, \fb, \width, \width
.endm

@ An MRC into r1 preloaded with a marker, so that a transfer that writes
@ nothing shows, recorded.
.macro MRC_RECORD cp, op1, crn, crm, op2
    mvn     r1, #0
    mrc     \cp, \op1, r1, \crn, \crm, \op2
    RECORD  r1
.endm

@ An undefined-instruction handler that counts in r10 and goes on with the
@ next instruction.
.macro COUNTING_UND_HANDLER
und_handler:
    /* The count works without a stack because r10 is not banked in undefined mode: the interrupted
       program sees the same register, and must clear it first and keep it free. On entry lr
       already holds the address after the faulting ARM instruction, 0x104 for one at 0x100, so it
       is used unadjusted, and movs also restores the CPSR. When the mrc in MRC_RECORD traps, r1
       therefore keeps 0xFFFFFFFF and that is recorded. */
    add     r10, r10, #1
    movs    pc, lr
.endm

@ Lets the guest use coprocessors 0-13 (CPAR in CP15 register 15).
.macro ALLOW_COPROCESSORS
    ldr     r0, =0x3FFF
    mcr     p15, 0, r0, c15, c1, 0
.endm


@ An empty first-level page table at \ttb: every section faults until the
@ program maps it.
.macro CLEAR_TTB ttb
    ldr     r0, =\ttb
    mov     r1, #0
    mov     r2, #4096
1:  str     r1, [r0], #4
    subs    r2, r2, #1
    bne     1b
.endm

@ Translation on with the table at \ttb, domain 0 a client, the caches and
@ write buffer as the ROMs set them.
.macro MMU_ON ttb
    ldr     r0, =\ttb
    mcr     p15, 0, r0, c2, c0, 0
    mov     r0, #1
    mcr     p15, 0, r0, c3, c0, 0
    ldr     r0, =0x4073
    mcr     p15, 0, r0, c1, c0, 0
    nop
    nop
.endm

@ Appends the label \label and the low \digits hex digits of r0 to the
@ report line (board_report.S).
.macro FIELD label, digits
    ldr     r1, =\label
    mov     r2, #\digits
    bl      field
.endm
