@ Start-up of the SD card driver guest (sd_driver.c): the vectors and stacks,
@ then the shared sequence (sdRun) in SVC mode with both interrupts masked.
@ The driver waits for the MMC host's events on the interrupt controller's
@ pending register, so no handler ever runs.
#include "pxa_guest.h"

    START
    ldr     r0, =0xA0020000            @ the buffers
    bl      sdRun
    b       .

irq_handler:
fiq_handler:
und_handler:
    b       .
