@ The LCD controller's status interrupts in the order a guest meets them:
@ two starts of frame, a branch taken, a disable done and a quick disable,
@ with LCCR0 letting the branch and disable-done status through. The handler
@ logs LCSR and OSCR of each interrupt (mailbox words 1-10) and clears the
@ status it saw.
#include "pxa_guest.h"

#define DESC_A          0xA0000100
#define DESC_B          0xA0000110
#define FB              0xA0001000
#define ENB             (1 << 0)
#define DIS             (1 << 10)
#define QDM             (1 << 11)
#define BM              (1 << 20)

    START

    @ A: starts and ends of frame, loops on itself; B: quiet, loops too.
    @ Descriptor words: next, source, frame ID, command.
    ldr     r0, =DESC_A
    ldr     r1, =FB
    mov     r2, #0
    ldr     r3, =(1 << 22) | (1 << 21) | 64
    stmia   r0, {r0, r1, r2, r3}
    ldr     r0, =DESC_B
    mov     r3, #64
    stmia   r0, {r0, r1, r2, r3}

    ldr     r5, =LCD_BASE
    mov     r1, #7
    str     r1, [r5, #LCCR1]
    mov     r1, #3
    str     r1, [r5, #LCCR2]
    mov     r1, #4 << 24
    str     r1, [r5, #LCCR3]
    ldr     r1, =DESC_A
    str     r1, [r5, #FDADR0]
    ldr     r6, =IC_BASE
    mov     r1, #1 << I_LCD
    str     r1, [r6, #ICMR]
    ldr     r10, =TIMR_BASE
    mov     r11, #0                 @ interrupts seen
    ldr     r7, =ENB | BM | QDM
    str     r7, [r5, #LCCR0]
    msr     cpsr_c, #0x53

    mov     r0, #2
    bl      wait_for
    ldr     r1, =DESC_B | 3         @ branch, with its interrupt
    str     r1, [r5, #FBR0]
    mov     r0, #3
    bl      wait_for
    orr     r1, r7, #DIS
    str     r1, [r5, #LCCR0]
    mov     r0, #4
    bl      wait_for
    str     r7, [r5, #LCCR0]        @ on again, and at once off
    bic     r1, r7, #ENB
    str     r1, [r5, #LCCR0]
    mov     r0, #5
    bl      wait_for

    DONE

wait_for:
    cmp     r11, r0
    blo     wait_for
    bx      lr

@ r8, r9 belong to the handler; OSCR is read first, at a fixed distance from
@ the interrupt.
irq_handler:
    ldr     r9, [r10, #OSCR]
    ldr     r8, =MAILBOX + 4
    add     r8, r8, r11, lsl #3
    str     r9, [r8, #4]
    ldr     r9, [r5, #LCSR]
    str     r9, [r8]
    str     r9, [r5, #LCSR]
    add     r11, r11, #1
    subs    pc, lr, #4

fiq_handler:
und_handler:
    b       .
    .ltorg
