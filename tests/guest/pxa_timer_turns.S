@ OS timer accesses at turns the test knows. Until the first exception the
@ program runs straight on, one instruction per turn, so an instruction's
@ turn follows from its place: the test picks the case (word 1), the number
@ of padding instructions run before it (word 2: 0-7, which moves the case
@ to every turn modulo 8) and the case's value (word 3). Case i starts at
@ turn 22 + padding; its instruction at word offset j runs at that plus j.
@ The IRQ handler leaves in words 1-3 the word offset of the interrupted
@ instruction in its case, OSCR and OSSR.
#include "pxa_guest.h"

    START                           @ turns 1-9
    ldr     r7, =MAILBOX            @ 10
    add     r11, r7, #16            @ 11: the reads from word 4 on
    ldr     r5, =TIMR_BASE          @ 12
    ldr     r6, =IC_BASE            @ 13
    ldr     r1, [r7, #4]            @ 14
    ldr     r2, [r7, #8]            @ 15
    ldr     r3, [r7, #12]           @ 16
    rsb     r2, r2, #8              @ 17
    ldr     r10, =cases             @ 18
    ldr     r10, [r10, r1, lsl #2]  @ 19
    add     pc, pc, r2, lsl #2      @ 20: into the padding, 8 - word 2 in
    nop
    .rept   8
    nop
    .endr
    mov     pc, r10                 @ 21 + padding

@ Case 0: OSCR read every third turn, from the case's first turn on.
reads:
    .rept   12
    ldr     r0, [r5, #OSCR]
    RECORD  r0
    nop
    .endr
    DONE

@ Case 1: OSMR0 written at offset 7 with OSCR + the value, its interrupt on.
match:
    mov     r0, #1 << I_TIMR0
    str     r0, [r6, #ICMR]
    mov     r0, #1
    str     r0, [r5, #OIER]
    msr     cpsr_c, #0x53           @ SVC, IRQ on, FIQ off
    ldr     r0, [r5, #OSCR]
    add     r0, r0, r3
    str     r0, [r5, #OSMR0]
    .rept   32
    nop
    .endr
    b       .

@ Case 2: OSMR0 = the value + 2 with its interrupt on, then OSCR written
@ with the value at offset 7 and read every second turn after.
counter:
    mov     r0, #1 << I_TIMR0
    str     r0, [r6, #ICMR]
    add     r0, r3, #2
    str     r0, [r5, #OSMR0]
    mov     r0, #1
    str     r0, [r5, #OIER]
    msr     cpsr_c, #0x53
    str     r3, [r5, #OSCR]
    .rept   16
    ldr     r0, [r5, #OSCR]
    RECORD  r0
    .endr
    b       .

irq_handler:
    sub     r0, lr, #4
    sub     r0, r0, r10
    lsr     r0, r0, #2
    str     r0, [r7, #4]
    ldr     r0, [r5, #OSCR]
    str     r0, [r7, #8]
    ldr     r0, [r5, #OSSR]
    str     r0, [r7, #12]
    DONE

fiq_handler:
und_handler:
    b       .
    .ltorg
cases:
    .word   reads, match, counter
