@ The Palm Zire 72 demo ROM: a soft checkerboard on the 320 x 320 screen and
@ a square marker that follows the stylus, its colour cycling with the OS
@ timer. The stylus comes from the WM9712L digitiser: the pen-down line
@ (GPIO 27) says when to look, and one polled conversion each gives X and Y,
@ read back through the AC97 controller's codec window. At the first reading
@ of each touch, once the picture has been drawn with the marker in place,
@ the demo reports the spot through the semihosting call:
@     stylus at 100,200 (panel 1220,2200)
    .syntax unified
#include "pxa_guest.h"

#define VARS            0xA0000000
#define BUF             0xA0000100
#define DESC            0xA0000200
#define FB              0xA0100000
#define WIDTH           320

@ Variables at VARS, reached through r7; the IRQ handler counts in the first
@ two.
#define V_TICK          0
#define V_FRAMES        4
#define V_MX            8       /* marker centre */
#define V_MY            12
#define V_CIDX          16      /* marker colour index the screen shows */
#define V_DOWN          20      /* this touch has been seen */
#define V_REPORT_AT     24      /* frame count at which to report; 0: none */
#define V_REPX          28
#define V_REPY          32
#define V_RAWX          36
#define V_RAWY          40
#define NUM_VARS        11

#define MARK_HALF       12      /* the marker spans centre +- 12 */
#define MARK_INNER      10      /* inside +- 10 its colour, then black */
#define TICK_COUNTS     200000
#define REPORT_FRAMES   65      /* one frame in 64 is drawn */

#define GPIO_BASE       0x40E00000
#define GPLR0           0x00
#define GPIO_PEN_DOWN   27

#define AC97_BASE       0x40500000
#define GSR             0x1C
#define CAR             0x20
#define CODEC_WINDOW    0x200   /* register r at CODEC_WINDOW + 2 r */
#define GSR_SDONE       (1 << 18)
#define GSR_CDONE       (1 << 19)

#define WM_GPIOSHARE    0x56
#define WM_DIGI1        0x76
#define WM_DIGI_RES     0x7A
#define GPIOSHARE_PENDOWN_ON 0xF836     /* reset value less bit 3 */
#define DIGI1_POLL      0x8000
#define DIGI1_ADSEL_X   (1 << 12)
#define DIGI1_ADSEL_Y   (2 << 12)

@ Panel to screen: x = (X - 320) / 9 (as X * 7282 >> 16), y = 475 - Y / 8.
#define PANEL_X0        320
#define RECIP_9         7282
#define PANEL_Y_BOTTOM  475

    START
    TIMER0_IRQ TICK_COUNTS
    ldr     r0, =(1 << I_TIMR0) | (1 << I_LCD)
    str     r0, [r6, #ICMR]
    ldr     r4, =AC97_BASE
    ldr     r6, =GPIO_BASE
    ldr     r7, =VARS

    mov     r0, #0
    mov     r1, #NUM_VARS
1:  subs    r1, r1, #1
    str     r0, [r7, r1, lsl #2]
    bne     1b
    mov     r0, #WIDTH / 2
    str     r0, [r7, #V_MX]
    str     r0, [r7, #V_MY]
    mov     r0, #0
    mov     r1, #0
    mov     r2, #WIDTH
    mov     r3, #WIDTH
    bl      paint_rect

    @ The frame shown from one descriptor, start of frame interrupting.
    LCD_SQUARE_FRAME DESC, FB, WIDTH

    @ The codec's pen-down line is shared away at reset.
    mov     r0, #WM_GPIOSHARE
    ldr     r1, =GPIOSHARE_PENDOWN_ON
    bl      codec_write

    mov     r1, #1
    str     r1, [r5, #LCCR0]
    msr     cpsr_c, #0x53

main_loop:
    bl      update_pen
    @ The marker's colour follows the timer.
    ldr     r0, [r7, #V_TICK]
    and     r0, r0, #7
    ldr     r1, [r7, #V_CIDX]
    cmp     r0, r1
    beq     1f
    str     r0, [r7, #V_CIDX]
    ldr     r0, [r7, #V_MX]
    ldr     r1, [r7, #V_MY]
    bl      paint_box
1:  ldr     r0, [r7, #V_REPORT_AT]
    cmp     r0, #0
    beq     main_loop
    ldr     r1, [r7, #V_FRAMES]
    cmp     r1, r0
    blo     main_loop
    mov     r0, #0
    str     r0, [r7, #V_REPORT_AT]
    bl      report
    b       main_loop

@ While the pen is down: read X and Y, move the marker there, and at the
@ first reading of a touch arrange its report.
update_pen:
    stmfd   sp!, {r8, r9, lr}
    ldr     r0, [r6, #GPLR0]
    tst     r0, #1 << GPIO_PEN_DOWN
    moveq   r0, #0
    streq   r0, [r7, #V_DOWN]
    beq     9f
    ldr     r0, =DIGI1_POLL | DIGI1_ADSEL_X
    bl      sample
    mov     r8, r0
    ldr     r0, =DIGI1_POLL | DIGI1_ADSEL_Y
    bl      sample
    mov     r9, r0
    @ The pen may have gone up between the two: its coordinates read 0xFFF.
    ldr     r2, =0xFFF
    and     r8, r8, r2
    and     r9, r9, r2
    cmp     r8, r2
    cmpne   r9, r2
    beq     9f
    subs    r0, r8, #PANEL_X0
    movmi   r0, #0
    ldr     r3, =RECIP_9
    mul     r0, r0, r3
    mov     r0, r0, lsr #16
    cmp     r0, #WIDTH
    movhs   r0, #WIDTH
    subhs   r0, r0, #1
    ldr     r1, =PANEL_Y_BOTTOM
    subs    r1, r1, r9, lsr #3
    movmi   r1, #0
    cmp     r1, #WIDTH
    movhs   r1, #WIDTH
    subhs   r1, r1, #1
    ldr     r2, [r7, #V_MX]
    ldr     r3, [r7, #V_MY]
    cmp     r0, r2
    cmpeq   r1, r3
    beq     1f
    @ The marker moves: repaint where it was, then where it is.
    str     r0, [r7, #V_MX]
    str     r1, [r7, #V_MY]
    mov     r0, r2
    mov     r1, r3
    bl      paint_box
    ldr     r0, [r7, #V_MX]
    ldr     r1, [r7, #V_MY]
    bl      paint_box
1:  ldr     r0, [r7, #V_DOWN]
    cmp     r0, #0
    bne     9f
    mov     r0, #1
    str     r0, [r7, #V_DOWN]
    ldr     r0, [r7, #V_MX]
    str     r0, [r7, #V_REPX]
    ldr     r0, [r7, #V_MY]
    str     r0, [r7, #V_REPY]
    str     r8, [r7, #V_RAWX]
    str     r9, [r7, #V_RAWY]
    ldr     r0, [r7, #V_FRAMES]
    add     r0, r0, #REPORT_FRAMES
    str     r0, [r7, #V_REPORT_AT]
9:  ldmfd   sp!, {r8, r9, pc}

@ r0 = DIGI1 with POLL and the input: the data word of that conversion.
sample:
    stmfd   sp!, {lr}
    mov     r1, r0
    mov     r0, #WM_DIGI1
    bl      codec_write
1:  mov     r0, #WM_DIGI1           @ POLL clears when the conversion ran
    bl      codec_read
    tst     r0, #DIGI1_POLL
    bne     1b
    mov     r0, #WM_DIGI_RES
    bl      codec_read
    ldmfd   sp!, {pc}

@ One codec access through the window address in r2: take the access
@ semaphore, make the access (\access), wait for its done bit and clear it.
@ Local label 1 is the semaphore wait.
.macro CODEC_ACCESS access, done
1:  ldr     r3, [r4, #CAR]
    tst     r3, #1
    bne     1b
    \access
2:  ldr     r3, [r4, #GSR]
    tst     r3, #\done
    beq     2b
    mov     r3, #\done
    str     r3, [r4, #GSR]
.endm

@ Codec register r0 = r1.
codec_write:
    add     r2, r4, #CODEC_WINDOW
    add     r2, r2, r0, lsl #1
    CODEC_ACCESS "str r1, [r2]", GSR_CDONE
    bx      lr

@ r0 = codec register r0. A read answers with what the previous read
@ fetched, so the register is read twice.
codec_read:
    add     r2, r4, #CODEC_WINDOW
    add     r2, r2, r0, lsl #1
    mov     r12, #2
    CODEC_ACCESS "ldr r0, [r2]", GSR_SDONE
    subs    r12, r12, #1
    bne     1b
    bx      lr

@ The colour of pixel (r0, r1): the marker around (V_MX, V_MY), else the
@ checkerboard: red growing to the right, green downwards, two blues.
colour_at:
    ldr     r2, [r7, #V_MX]
    subs    r2, r0, r2
    rsbmi   r2, r2, #0
    ldr     r3, [r7, #V_MY]
    subs    r3, r1, r3
    rsbmi   r3, r3, #0
    cmp     r2, #MARK_HALF
    cmpls   r3, #MARK_HALF
    bhi     1f
    cmp     r2, #MARK_INNER
    cmplo   r3, #MARK_INNER
    movhs   r0, #0
    bxhs    lr
    ldr     r2, [r7, #V_CIDX]
    ldr     r3, =palette
    ldr     r0, [r3, r2, lsl #2]
    bx      lr
1:  mov     r2, r0, lsr #4
    mov     r2, r2, lsl #11
    mov     r3, r1, lsr #3
    orr     r2, r2, r3, lsl #5
    eor     r3, r0, r1
    tst     r3, #32
    orreq   r2, r2, #8
    orrne   r2, r2, #24
    mov     r0, r2
    bx      lr

@ Repaints the marker's box around (r0, r1), clipped to the screen.
paint_box:
    add     r2, r0, #MARK_HALF + 1
    cmp     r2, #WIDTH
    movhi   r2, #WIDTH
    add     r3, r1, #MARK_HALF + 1
    cmp     r3, #WIDTH
    movhi   r3, #WIDTH
    subs    r0, r0, #MARK_HALF
    movmi   r0, #0
    subs    r1, r1, #MARK_HALF
    movmi   r1, #0
    @ falls through

@ Repaints x in [r0, r2), y in [r1, r3).
paint_rect:
    stmfd   sp!, {r4-r11, lr}
    mov     r8, r0
    mov     r9, r2
    mov     r10, r1
    mov     r11, r3
    ldr     r5, =FB
1:  cmp     r10, r11
    bhs     4f
    add     r6, r10, r10, lsl #2
    add     r6, r5, r6, lsl #7      @ the row: FB + y * 640
    mov     r4, r8
2:  cmp     r4, r9
    bhs     3f
    mov     r0, r4
    mov     r1, r10
    bl      colour_at
    add     r1, r6, r4, lsl #1
    strh    r0, [r1]
    add     r4, r4, #1
    b       2b
3:  add     r10, r10, #1
    b       1b
4:  ldmfd   sp!, {r4-r11, pc}

@ "stylus at X,Y (panel PX,PY)\n" through the semihosting call.
report:
    stmfd   sp!, {lr}
    ldr     r1, =BUF
    ldr     r2, =s_at
    bl      put_str
    ldr     r0, [r7, #V_REPX]
    ldr     r2, [r7, #V_REPY]
    bl      put_pair
    ldr     r2, =s_panel
    bl      put_str
    ldr     r0, [r7, #V_RAWX]
    ldr     r2, [r7, #V_RAWY]
    bl      put_pair
    ldr     r2, =s_end
    bl      put_str
    mov     r0, #0
    strb    r0, [r1]
    mov     r0, #4
    ldr     r1, =BUF
    swi     0x123456
    ldmfd   sp!, {pc}

@ Copies the string at r2 to r1 (without its end), advancing r1.
put_str:
    ldrb    r3, [r2], #1
    cmp     r3, #0
    strbne  r3, [r1], #1
    bne     put_str
    bx      lr

@ Writes "r0,r2" in decimal at r1, advancing r1.
put_pair:
    stmfd   sp!, {r5, lr}
    mov     r5, r2
    bl      put_dec
    mov     r0, #','
    strb    r0, [r1], #1
    mov     r0, r5
    bl      put_dec
    ldmfd   sp!, {r5, pc}

@ Writes r0 (below 10000) in decimal at r1, advancing r1.
put_dec:
    stmfd   sp!, {r4, lr}
    ldr     r2, =divisors
    mov     r12, #0                 @ a digit has been written
1:  ldr     r3, [r2], #4
    mov     r4, #'0'
2:  cmp     r0, r3
    subhs   r0, r0, r3
    addhs   r4, r4, #1
    bhs     2b
    cmp     r4, #'0'
    cmpeq   r3, #1                  @ the last digit always shows
    moveq   r12, #1
    cmp     r4, #'0'
    movne   r12, #1
    cmp     r12, #0
    strbne  r4, [r1], #1
    cmp     r3, #1
    bne     1b
    ldmfd   sp!, {r4, pc}

@ The OS timer paces the colour; the LCD's start of frame counts frames.
irq_handler:
    stmfd   sp!, {r0-r3}
    ldr     r0, =IC_BASE
    ldr     r1, [r0, #ICIP]
    tst     r1, #1 << I_TIMR0
    beq     1f
    ldr     r2, =TIMR_BASE
    ldr     r3, [r2, #OSCR]         @ the next tick from now: never one in the past
    ldr     r0, =TICK_COUNTS
    add     r3, r3, r0
    str     r3, [r2, #OSMR0]
    mov     r3, #1
    str     r3, [r2, #OSSR]
    ldr     r3, [r7, #V_TICK]
    add     r3, r3, #1
    str     r3, [r7, #V_TICK]
1:  tst     r1, #1 << I_LCD
    beq     2f
    ldr     r2, =LCD_BASE
    ldr     r3, [r2, #LCSR]
    str     r3, [r2, #LCSR]
    ldr     r3, [r7, #V_FRAMES]
    add     r3, r3, #1
    str     r3, [r7, #V_FRAMES]
2:  ldmfd   sp!, {r0-r3}
    subs    pc, lr, #4

fiq_handler:
und_handler:
    b       .

    .align  2
divisors:
    .word   1000, 100, 10, 1
@ Marker colours (RGB565): white, yellow, orange, red, magenta, blue, cyan,
@ green.
palette:
    .word   0xFFFF, 0xFFE0, 0xFC00, 0xF800, 0xF81F, 0x001F, 0x07FF, 0x07E0
s_at:
    .asciz  "stylus at "
s_panel:
    .asciz  " (panel "
s_end:
    .asciz  ")\n"
    .align  2
    .ltorg
