@ A ROM for orvex-tg50 that looks at the board as the Sony TG50 ROM finds it
@ and reports through the semihosting call:
@     tg50 gpio 0000648b bat 6b8 uc 4741 ms 4455 ram 12345678 sram 5a5a0001
@ the levels of the power key, the fixed inputs and the microcontroller's
@ interrupt line (GPIOs 0, 1, 3, 7, 10, 13 and 14, all high at rest; the pen
@ interrupt on GPIO 9 is driven only from the board's first scan), the AD7873's
@ battery conversion over SSP1, the keyboard microcontroller's and the Memory
@ Stick controller's identification registers, a word written at the top of
@ the 17 MB of RAM read back through its mirror, and a word written to the
@ SRAM window at 0xAC000000 read back.
    .syntax unified
#include "pxa_guest.h"

#define GPIO_BASE       0x40E00000
#define GPLR0           0x00
#define INPUTS          0x648B
#define SSP_BASE        0x41000000
#define SSCR0           0x00
#define AD_VBAT         0xA6
#define UC_ID           0x08000100
#define MS_ID           0x14000008
#define RAM_TOP         0xA10FFFFC
#define RAM_TOP_MIRROR  0xA21FFFFC
#define SRAM_LAST       0xAC0003FC

    START
    ldr     r4, =GPIO_BASE
    ldr     r5, =SSP_BASE
    ldr     r0, =0x8B                   @ 12-bit frames, port enabled
    str     r0, [r5, #SSCR0]
    mov     r0, #AD_VBAT
    bl      ssp_xfer
    mov     r0, #AD_VBAT                @ answered with the first conversion
    bl      ssp_xfer
    mov     r9, r0

    bl      report_begin
    ldr     r0, [r4, #GPLR0]
    ldr     r1, =INPUTS
    and     r0, r0, r1
    FIELD   s_gpio, 8
    mov     r0, r9
    FIELD   s_bat, 3
    ldr     r0, =UC_ID
    ldr     r0, [r0]
    FIELD   s_uc, 4
    ldr     r0, =MS_ID
    ldrh    r0, [r0]
    FIELD   s_ms, 4
    ldr     r0, =RAM_TOP
    ldr     r1, =0x12345678
    str     r1, [r0]
    ldr     r0, =RAM_TOP_MIRROR
    ldr     r0, [r0]
    FIELD   s_ram, 8
    ldr     r2, =SRAM_LAST
    ldr     r0, [r2]                    @ zero at start
    add     r0, r0, #0x5A000000
    add     r0, r0, #0x005A0000
    add     r0, r0, #1
    str     r0, [r2]
    ldr     r0, [r2]
    FIELD   s_sram, 8
    bl      report_end
    b       .

irq_handler:
fiq_handler:
und_handler:
    b       .

s_gpio: .asciz  "tg50 gpio "
s_bat:  .asciz  " bat "
s_uc:   .asciz  " uc "
s_ms:   .asciz  " ms "
s_ram:  .asciz  " ram "
s_sram: .asciz  " sram "
    .align  2
    .ltorg
