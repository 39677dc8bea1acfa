@ A ROM for orvex-t3 that looks at the board as the Tungsten T3 ROM finds it
@ and reports through the semihosting call:
@     t3 gpio 0000500e bat 0a7e sd 2600
@ the levels of the fixed inputs (GPIOs 1, 2, 3, 12 and 14; GPIO 2 low with
@ an SD card), the TSC2101's battery conversion over SSP1 (chip select on
@ GPIO 24) and the W86L488's GPIO register, which shows the card too.
    .syntax unified
#include "pxa_guest.h"

#define GPLR0           0x00
#define FIXED_INPUTS    ((1 << 1) | (1 << 2) | (1 << 3) | (1 << 12) | (1 << 14))
#define W86L488_GPIO    0x08000008

#define TSC_W(pg, reg)  (((pg) << 11) | ((reg) << 5))
#define TSC_R(pg, reg)  (0x8000 | TSC_W(pg, reg))
#define ADC_BATTERY     (6 << 10)

    START
    bl      tsc_init

    ldr     r1, =TSC_W(1, 0)
    mov     r2, #ADC_BATTERY
    bl      tsc_xfer
    ldr     r1, =TSC_R(0, 5)            @ BAT1
    bl      tsc_xfer
    mov     r9, r0

    bl      report_begin
    ldr     r0, [r4, #GPLR0]
    ldr     r1, =FIXED_INPUTS
    and     r0, r0, r1
    FIELD   s_gpio, 8
    mov     r0, r9
    FIELD   s_bat, 4
    ldr     r0, =W86L488_GPIO
    ldrh    r0, [r0]
    FIELD   s_sd, 4
    bl      report_end
    b       .

irq_handler:
fiq_handler:
und_handler:
    b       .

s_gpio: .asciz  "t3 gpio "
s_bat:  .asciz  " bat "
s_sd:   .asciz  " sd "
    .align  2
    .ltorg
