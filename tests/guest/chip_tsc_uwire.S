@ A touch read the way a Tungsten E ROM makes one: the TSC2102 on uWire chip
@ select 0 with PINTDAV on GPIO 6. The guest asks for PINTDAV on data
@ available, starts the X/Y scan, waits for PINTDAV to go low, reads X and Y
@ and records them with the PINTDAV level after the reads.
#include "omap_guest.h"
#include "tsc_touch.h"

#define GPIO_BASE       0xFFFCE000
#define DATA_INPUT      0x00
#define PIN_CONTROL     0x18
#define PINTDAV         (1 << 6)

    START
    ldr     r11, =MAILBOX + 4
    ldr     r4, =GPIO_BASE
    ldr     r0, =0xFFFF
    strh    r0, [r4, #PIN_CONTROL]
    bl      uw_init
    TSC_TOUCH_READ DATA_INPUT, PINTDAV
    DONE

    NO_HANDLERS
    .ltorg
