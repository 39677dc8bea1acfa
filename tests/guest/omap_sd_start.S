@ Start-up of the OMAP SD card driver guest (omap_sd_driver.c): the vectors
@ and stacks, the watchdog out of watchdog mode, then the shared sequence
@ (sdRun) in SVC mode with both interrupts masked. The driver waits for the
@ MMC host's events on the level-2 interrupt controller's pending register,
@ so no handler ever runs.
#include "omap_guest.h"

    START
    WDT_OFF
    ldr     r0, =0x10020000            @ the buffers
    bl      sdRun
    b       .

irq_handler:
fiq_handler:
und_handler:
    b       .
