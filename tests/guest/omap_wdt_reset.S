@ A guest that shortens the watchdog's count to 1 and leaves it in watchdog
@ mode: the reset comes on the fourth tick.
#include "omap_guest.h"

    START
    ldr     r5, =WDT_BASE
    mov     r0, #1
    strh    r0, [r5, #WDT_LOAD]
1:  b       1b

irq_handler:
fiq_handler:
und_handler:
    b       .
    .ltorg
