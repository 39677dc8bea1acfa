@ Exchanges with a chip on chip select 0 of the OMAP uWire, for the guests
@ that talk to touch controllers: r5 = the uWire's base (uw_init sets it).
#include "omap_guest.h"

    .syntax unified
    .text
    .global uw_init, uw_select, uw_release, uw_xfer, tsc_xfer

uw_init:
    ldr     r5, =UWIRE_BASE
    bx      lr

@ Writes the control register with r0 and waits until the unit is idle: a
@ chip-select change takes two of its steps.
uw_ctrl_idle:
    strh    r0, [r5, #UW_CSR]
1:  ldrh    r0, [r5, #UW_CSR]
    tst     r0, #UW_BUSY
    bne     1b
    bx      lr

uw_select:
    mov     r0, #UW_CS_CMD
    b       uw_ctrl_idle

uw_release:
    mov     r0, #0
    b       uw_ctrl_idle

@ With the chip selected: sends the top bits of r0 and receives as r1's bit
@ counts (UW_NR | UW_NW) say; returns the received bits in r0. The chip
@ select does not change, so the transfer happens in the control write.
uw_xfer:
    strh    r0, [r5, #UW_TDR]
    orr     r1, r1, #UW_CS_CMD | UW_START
    strh    r1, [r5, #UW_CSR]
    ldrh    r0, [r5, #UW_TDR]
    bx      lr

@ A TSC210x access: a new selection (the chip takes the next word as its
@ command), the command in r1, then the data word in r2; returns the chip's
@ answer to the data word. The command's read flag says which way the data
@ word goes: a write sends r2, a read receives 16 bits instead.
tsc_xfer:
    push    {r4, lr}
    mov     r4, r1
    bl      uw_release
    bl      uw_select
    mov     r0, r4
    mov     r1, #UW_NW(16)
    bl      uw_xfer
    tst     r4, #0x8000
    mov     r0, r2
    moveq   r1, #UW_NW(16)
    movne   r1, #UW_NR(16)
    bl      uw_xfer
    pop     {r4, pc}
    .ltorg
