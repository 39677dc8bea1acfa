@ A touch read the way a Tungsten E ROM makes one: the TSC2102 on uWire chip
@ select 0 with PINTDAV on GPIO 6. The guest asks for PINTDAV on data
@ available, starts the X/Y scan, waits for PINTDAV to go low, reads X and Y
@ and records them with the PINTDAV level after the reads.
#include "omap_guest.h"

#define GPIO_BASE       0xFFFCE000
#define DATA_INPUT      0x00
#define PIN_CONTROL     0x18
#define PINTDAV         (1 << 6)

@ TSC command words: read flag, page, register.
#define TSC_W(pg, reg)  (((pg) << 11) | ((reg) << 5))
#define TSC_R(pg, reg)  (0x8000 | TSC_W(pg, reg))

    START
    ldr     r11, =MAILBOX + 4
    ldr     r4, =GPIO_BASE
    ldr     r0, =0xFFFF
    strh    r0, [r4, #PIN_CONTROL]
    bl      uw_init

    ldr     r2, =TSC_W(1, 1)            @ status: PINTDAV means data available
    mov     r3, #0x4000
    bl      tsc_uw_write
    ldr     r2, =TSC_W(1, 0)            @ ADC: scan X and Y while the pen is down
    mov     r3, #0x0400
    bl      tsc_uw_write
wait_dav:
    ldrh    r0, [r4, #DATA_INPUT]
    tst     r0, #PINTDAV
    bne     wait_dav

    ldr     r2, =TSC_R(0, 0)            @ X
    bl      tsc_uw_read
    RECORD  r0
    ldr     r2, =TSC_R(0, 1)            @ Y
    bl      tsc_uw_read
    RECORD  r0
    ldrh    r0, [r4, #DATA_INPUT]
    and     r0, r0, #PINTDAV
    RECORD  r0
    DONE

irq_handler:
fiq_handler:
und_handler:
    b       .
    .ltorg
