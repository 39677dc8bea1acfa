@ A 64 x 64 RGB565 TFT picture: four quadrants (red, green, blue, white)
@ in RAM, halfwords in address order (HWSWP), the frame-sync interrupt
@ unmasked. The second frame sync comes after the first picture was drawn;
@ it ends the run.
#include "s3c_guest.h"

#define FB              (0x30100000 - 0x2000)   /* 8 KB below the top of 1 MB */
#define SIZE            64

    START
    ldr     r11, =MAILBOX
    mov     r10, #0
    ldr     r6, =IC_BASE
    @ The picture: row y, column x.
    ldr     r0, =FB
    mov     r2, #0                  @ y
1:  mov     r1, #0                  @ x
2:  cmp     r2, #SIZE / 2
    movlo   r3, #0xF800             @ top: red, green
    ldrlo   r4, =0x07E0
    movhs   r3, #0x001F             @ bottom: blue, white
    ldrhs   r4, =0xFFFF
    cmp     r1, #SIZE / 2
    movhs   r3, r4
    strh    r3, [r0], #2
    add     r1, r1, #1
    cmp     r1, #SIZE
    bne     2b
    add     r2, r2, #1
    cmp     r2, #SIZE
    bne     1b

    mvn     r0, #1 << I_LCD
    str     r0, [r6, #INTMSK]
    LCD_TFT16 SIZE, FB, 1           @ frame sync unmasked
    IDLE_WITH_IRQS

irq_handler:
    IRQ_ENTRY
    ldr     r0, [r7, #LCDINTPND]
    RECORD  r0
    mov     r0, #2                  @ the request first, or it is latched again
    str     r0, [r7, #LCDSRCPND]
    str     r0, [r7, #LCDINTPND]
    ACK     I_LCD, r0
    IRQ_RETURN_OR_DONE 2

fiq_handler:
    b       .
    .ltorg
