@ Start-up of the SD card driver guest (sd_driver.c): the vectors and stacks,
@ then the driver in SVC mode with both interrupts masked. The driver waits
@ for the MMC host's events on the interrupt controller's pending register,
@ so no handler ever runs.
#include "pxa_guest.h"

    START
    bl      sd_main
    b       .

irq_handler:
fiq_handler:
und_handler:
    b       .
