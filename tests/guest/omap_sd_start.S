@ Start-up of the OMAP SD card driver guest (omap_sd_driver.c): the vectors
@ and stacks, then the driver in SVC mode with both interrupts masked. The
@ driver waits for the MMC host's events on the level-2 interrupt
@ controller's pending register, so no handler ever runs.
#include "omap_guest.h"

    START
    WDT_OFF
    bl      sd_main
    b       .

irq_handler:
fiq_handler:
und_handler:
    b       .
