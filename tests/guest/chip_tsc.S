@ A touch read the way a Tungsten T3 ROM makes one: the TSC2101 on SSP1 with
@ its chip select on GPIO 24. The guest asks for PINTDAV on data available,
@ starts the X/Y scan, waits for PINTDAV (GPIO 37) to go low, reads X and Y
@ and records them with the PINTDAV level after the reads.
#include "pxa_guest.h"
#include "tsc_touch.h"

#define GPLR1           0x04
#define PINTDAV         (1 << 5)        /* GPIO 37 */

    START
    ldr     r11, =MAILBOX + 4
    bl      tsc_init
    TSC_TOUCH_READ GPLR1, PINTDAV
    DONE

    NO_HANDLERS
    .ltorg
