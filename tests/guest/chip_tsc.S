@ A touch read the way a Tungsten T3 ROM makes one: the TSC2101 on SSP1 with
@ its chip select on GPIO 24. The guest asks for PINTDAV on data available,
@ starts the X/Y scan, waits for PINTDAV (GPIO 37) to go low, reads X and Y
@ and records them with the PINTDAV level after the reads.
#include "pxa_guest.h"

#define GPIO_BASE       0x40E00000
#define GPLR1           0x04
#define GPDR0           0x0C
#define GPSR0           0x18
#define SSP_BASE        0x41000000
#define SSCR0           0x00
#define CS              (1 << 24)
#define PINTDAV         (1 << 5)        /* GPIO 37 */

@ TSC command words: read flag, page, register.
#define TSC_W(pg, reg)  (((pg) << 11) | ((reg) << 5))
#define TSC_R(pg, reg)  (0x8000 | TSC_W(pg, reg))

    START
    ldr     r11, =MAILBOX + 4
    ldr     r4, =GPIO_BASE
    ldr     r5, =SSP_BASE
    mov     r0, #CS
    str     r0, [r4, #GPSR0]
    str     r0, [r4, #GPDR0]
    ldr     r0, =0x8F                   @ 16-bit frames, port enabled
    str     r0, [r5, #SSCR0]

    ldr     r1, =TSC_W(1, 1)            @ status: PINTDAV means data available
    mov     r2, #0x4000
    bl      tsc_xfer
    ldr     r1, =TSC_W(1, 0)            @ ADC: scan X and Y while the pen is down
    mov     r2, #0x0400
    bl      tsc_xfer
wait_dav:
    ldr     r0, [r4, #GPLR1]
    tst     r0, #PINTDAV
    bne     wait_dav

    ldr     r1, =TSC_R(0, 0)            @ X
    bl      tsc_xfer
    RECORD  r0
    ldr     r1, =TSC_R(0, 1)            @ Y
    bl      tsc_xfer
    RECORD  r0
    ldr     r0, [r4, #GPLR1]
    and     r0, r0, #PINTDAV
    RECORD  r0
    DONE

irq_handler:
fiq_handler:
und_handler:
    b       .
    .ltorg
