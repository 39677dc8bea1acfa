@ A ROM for orvex-x3 that looks at the board as the Dell Axim X3 ROM finds
@ it, calls its own print routine where the Axim ROM has it, and reports
@ through the semihosting call:
@     x3 gpio 00000023 flash ffffffff sd 2600 codec 574d bmon 46c9
@ (after the hook's "axim hook 3" line): the power key and the fixed inputs
@ among GPIOs 0-5 (keys on 2, 3 and 4 low when released), the second flash
@ bank erased, the W86L488's GPIO register, and the WM9705's vendor
@ identification and a battery-monitor conversion through the AC97 link.
@ The print routine sits at virtual 0x8006EE64, which the MMU maps onto RAM,
@ where the ROM puts a Thumb routine that counts its calls in r7.
    .syntax unified
#include "pxa_guest.h"

#define GPIO_BASE       0x40E00000
#define GPLR0           0x00
#define LOW_INPUTS      0x3F
#define SECOND_FLASH    0x04000000
#define W86L488_GPIO    0x0C000008
#define AC97_BASE       0x40500000
#define GSR             0x1C
#define CAR             0x20
#define CODEC_WINDOW    0x200
#define GSR_SDONE       (1 << 18)
#define GSR_CDONE       (1 << 19)
#define WM_DIGI1        0x76
#define WM_DIGI_RES     0x7A
#define WM_VID1         0x7C
#define DIGI1_POLL_BMON 0xC000

#define TTB             0xA0004000
#define PRINTF_PC       0x8006EE64
#define PRINTF_PA       0xA006EE64
#define SECTION         0xC02       /* AP read/write, domain 0, section */

    START
    CLEAR_TTB TTB
    ldr     r0, =TTB
    ldr     r1, =0x00000000 | SECTION   @ ROM
    str     r1, [r0]
    ldr     r1, =0x04000000 | SECTION   @ the second flash bank
    str     r1, [r0, #0x040 * 4]
    ldr     r1, =0x0C000000 | SECTION   @ the SD host
    str     r1, [r0, #0x0C0 * 4]
    ldr     r1, =0x40E00000 | SECTION   @ GPIO
    add     r2, r0, #0x400 * 4
    str     r1, [r2, #0x00E * 4]
    ldr     r1, =0x40500000 | SECTION   @ AC97
    str     r1, [r2, #0x005 * 4]
    ldr     r1, =0xA0000000 | SECTION   @ RAM, and the print routine's megabyte
    add     r2, r0, #0xA00 * 4
    str     r1, [r2]
    add     r2, r0, #0x800 * 4
    str     r1, [r2]
    ldr     r0, =PRINTF_PA
    ldr     r1, =0x47703701             @ adds r7, #1; bx lr
    str     r1, [r0]
    MMU_ON  TTB

    mov     r7, #0
    adr     r0, fmt
    adr     r1, args
    ldr     r12, =PRINTF_PC | 1
    blx     r12
    mov     r10, r7

    ldr     r4, =AC97_BASE
    mov     r0, #WM_VID1
    bl      codec_read
    mov     r9, r0
    mov     r0, #WM_DIGI1
    mov     r1, #DIGI1_POLL_BMON
    bl      codec_write
    mov     r0, #0x20000                @ a few codec ticks
2:  subs    r0, r0, #1
    bne     2b
    mov     r0, #WM_DIGI_RES
    bl      codec_read
    mov     r11, r0

    bl      report_begin
    ldr     r0, =GPIO_BASE
    ldr     r0, [r0, #GPLR0]
    and     r0, r0, #LOW_INPUTS
    FIELD   s_gpio, 8
    ldr     r0, =SECOND_FLASH
    ldr     r0, [r0]
    FIELD   s_flash, 8
    ldr     r0, =W86L488_GPIO
    ldrh    r0, [r0]
    FIELD   s_sd, 4
    mov     r0, r9
    FIELD   s_codec, 4
    mov     r0, r11
    FIELD   s_bmon, 4
    cmp     r10, #1
    ldrne   r1, =s_missed
    blne    append
    bl      report_end
    b       .

@ One codec access: waits for the link, makes it, waits for its done bit.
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

@ r0 = codec register r0, read twice: a read answers with what the previous
@ one fetched.
codec_read:
    add     r2, r4, #CODEC_WINDOW
    add     r2, r2, r0, lsl #1
    CODEC_ACCESS "ldr r0, [r2]", GSR_SDONE
    CODEC_ACCESS "ldr r0, [r2]", GSR_SDONE
    bx      lr

irq_handler:
fiq_handler:
und_handler:
    b       .

    .align  1
fmt:    .string16 "axim hook %d\n"
    .align  2
args:   .word   3
s_gpio:   .asciz  "x3 gpio "
s_flash:  .asciz  " flash "
s_sd:     .asciz  " sd "
s_codec:  .asciz  " codec "
s_bmon:   .asciz  " bmon "
s_missed: .asciz  " (print routine missed)"
    .align  2
    .ltorg
