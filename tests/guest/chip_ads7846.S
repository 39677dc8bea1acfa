@ A touch read the way a Zire 71 ROM makes one: the ADS7846 on uWire chip
@ select 0 with its pen-down line on GPIO 6. The guest waits for the line to
@ go low, selects the chip and records X, Y, Z1 (differential, 12-bit) and
@ the battery (single-ended), one 8-bit control byte out and 12 bits back
@ per transfer, then a 16-bit transfer of X with leading zeros, and the
@ pen-down line after the reads.
#include "omap_guest.h"

#define GPIO_BASE       0xFFFCE000
#define DATA_INPUT      0x00
#define PIN_CONTROL     0x18
#define PEN_DOWN        (1 << 6)

.macro CONVERT ctrl
    mov     r0, #\ctrl << 8
    mov     r1, #UW_NW(8) | UW_NR(12)
    bl      uw_xfer
    RECORD  r0
.endm

    START
    ldr     r11, =MAILBOX + 4
    ldr     r4, =GPIO_BASE
    ldr     r0, =0xFFFF
    strh    r0, [r4, #PIN_CONTROL]
wait_pen:
    ldrh    r0, [r4, #DATA_INPUT]
    tst     r0, #PEN_DOWN
    bne     wait_pen

    bl      uw_init
    bl      uw_select
    CONVERT 0xD3                    @ X
    CONVERT 0x93                    @ Y
    CONVERT 0xB3                    @ Z1
    CONVERT 0xA7                    @ battery
    mov     r0, #0xD3
    ldr     r1, =UW_NW(16) | UW_NR(16)
    bl      uw_xfer
    RECORD  r0
    bl      uw_release
    ldrh    r0, [r4, #DATA_INPUT]
    and     r0, r0, #PEN_DOWN
    RECORD  r0
    DONE

    NO_HANDLERS
    .ltorg
