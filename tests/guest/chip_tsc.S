@ A touch read the way a Tungsten T3 ROM makes one: the TSC2101 on SSP1 with
@ its chip select on GPIO 24. The guest asks for PINTDAV on data available,
@ starts the X/Y scan, waits for PINTDAV (GPIO 37) to go low, reads X and Y
@ and records them with the PINTDAV level after the reads.
#include "pxa_guest.h"

#define GPLR1           0x04
#define PINTDAV         (1 << 5)        /* GPIO 37 */

@ TSC command words: read flag, page, register.
#define TSC_W(pg, reg)  (((pg) << 11) | ((reg) << 5))
#define TSC_R(pg, reg)  (0x8000 | TSC_W(pg, reg))

    START
    ldr     r11, =MAILBOX + 4
    bl      tsc_init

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
