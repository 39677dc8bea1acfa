@ Draws a test pattern into a 320 x 320 RGB565 frame buffer and shows it
@ through one frame descriptor that loops on itself: a white 32 x 32 block at
@ the top-left corner over four quadrants, red, green, blue and yellow. The
@ start-of-frame interrupt counts the frames; after the 130th (two drawn
@ frames) the mailbox holds the count and OSCR at the first two interrupts.
#include "pxa_guest.h"

#define DESC            0xA0000100
#define FB              0xA0040000
#define WIDTH           320
#define FRAMES          130

    START

    @ r0 pixel pointer, r1 x, r2 y
    ldr     r0, =FB
    adr     r4, quadrants
    mov     r2, #0
row:
    mov     r1, #0
pixel:
    cmp     r1, #WIDTH / 2
    movlo   r3, #0
    movhs   r3, #1
    cmp     r2, #WIDTH / 2
    addhs   r3, r3, #2
    ldr     r3, [r4, r3, lsl #2]
    cmp     r1, #32
    cmplo   r2, #32
    movlo   r3, #0xFF00
    orrlo   r3, r3, #0xFF
    strh    r3, [r0], #2
    add     r1, r1, #1
    cmp     r1, #WIDTH
    blo     pixel
    add     r2, r2, #1
    cmp     r2, #WIDTH
    blo     row

    LCD_SQUARE_FRAME DESC, FB, WIDTH
    ldr     r6, =IC_BASE
    mov     r1, #1 << I_LCD
    str     r1, [r6, #ICMR]
    ldr     r10, =TIMR_BASE
    mov     r11, #0                 @ frames seen
    mov     r1, #1
    str     r1, [r5, #LCCR0]
    msr     cpsr_c, #0x53

wait:
    cmp     r11, #FRAMES
    blo     wait
    ldr     r0, =MAILBOX
    str     r11, [r0, #4]
    DONE

@ r8, r9 belong to the handler.
irq_handler:
    ldr     r9, [r10, #OSCR]
    ldr     r8, [r5, #LCSR]
    str     r8, [r5, #LCSR]
    ldr     r8, =MAILBOX
    cmp     r11, #2
    addlo   r8, r8, r11, lsl #2
    strlo   r9, [r8, #8]
    add     r11, r11, #1
    subs    pc, lr, #4

fiq_handler:
und_handler:
    b       .

quadrants:
    .word   0xF800, 0x07E0, 0x001F, 0xFFE0
    .ltorg
