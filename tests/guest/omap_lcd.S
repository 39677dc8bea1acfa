@ An 8 x 4 screen at 4 bits a pixel: a 16-entry palette (entry i has red i,
@ green 15 - i, blue 0) and a frame whose pixel p (counted along the rows)
@ shows entry p & 15, both written by the guest at FB. The done interrupt ends
@ the program; the handler records the LCD status and SIR_IRQ.
#include "omap_guest.h"

#define FB      0x10002000
#define W       8
#define H       4

    START
    WDT_OFF
    UNMASK_ONLY I_LCD
    ldr     r8, =FB
    @ The palette: entry 0 carries depth code 2 (4 bits a pixel).
    mov     r1, #0
1:  mov     r2, r1, lsl #8          @ red i
    rsb     r0, r1, #15
    orr     r2, r2, r0, lsl #4      @ green 15 - i
    cmp     r1, #0
    orreq   r2, r2, #0x2000
    add     r0, r8, r1, lsl #1
    strh    r2, [r0]
    add     r1, r1, #1
    cmp     r1, #16
    bne     1b
    @ The frame: byte i holds pixels 2i (high half) and 2i + 1.
    add     r3, r8, #32
    mov     r1, #0
2:  mov     r0, r1, lsl #1
    and     r0, r0, #15
    add     r2, r0, #1
    orr     r0, r2, r0, lsl #4
    strb    r0, [r3, r1]
    add     r1, r1, #1
    cmp     r1, #(W * H / 2)
    bne     2b

    ldr     r5, =LCD_BASE
    mov     r0, #W - 1
    str     r0, [r5, #LCD_TIMING0]
    mov     r0, #H - 1
    str     r0, [r5, #LCD_TIMING1]
    ldr     r4, =LCDDMA_BASE
    mov     r0, r8, lsl #16
    mov     r0, r0, lsr #16
    strh    r0, [r4, #LCDDMA_TOP_F1_L]
    mov     r0, r8, lsr #16
    strh    r0, [r4, #LCDDMA_TOP_F1_U]
    msr     cpsr_c, #0x53
    mov     r0, #0x09               @ enabled, done interrupt
    str     r0, [r5, #LCD_CONTROL]
3:  b       3b

irq_handler:
    ldr     r11, =MAILBOX + 4
    RECORD_LDR r5, LCD_STATUS
    RECORD_LDR r6, SIR_IRQ
    DONE

fiq_handler:
und_handler:
    b       .
    .ltorg
