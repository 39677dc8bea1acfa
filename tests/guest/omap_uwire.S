@ One uWire exchange on chip select 0 with its receive interrupt: the guest
@ sends the 12 bits 0xA5C and asks for 16 back, asserting the chip select in
@ the same control write, so the transfer waits for the run loop's uWire
@ step. The handler records level 2's SIR_IRQ, the control register, the
@ received word and the control register after that read; then it waits
@ for busy to clear, records the control register, releases the chip
@ select and records the control register once more.
#include "omap_guest.h"

    START
    UNMASK_ONLY I_LEVEL_2, I2_UWIRE_RX
    ldr     r5, =UWIRE_BASE
    mov     r0, #2                  @ interrupt pulses on
    strh    r0, [r5, #UW_SR5]
    ldr     r0, =0xA5C0
    strh    r0, [r5, #UW_TDR]
    ldr     r0, =UW_NR(16) | UW_NW(12) | UW_CS_CMD | UW_START
    strh    r0, [r5, #UW_CSR]
    msr     cpsr_c, #0x53
1:  b       1b

irq_handler:
    ldr     r11, =MAILBOX + 4
    RECORD_LDR r7, SIR_IRQ
    RECORD_LDR r5, UW_CSR, ldrh
    RECORD_LDR r5, UW_TDR, ldrh
    RECORD_LDR r5, UW_CSR, ldrh
2:  ldrh    r0, [r5, #UW_CSR]
    tst     r0, #UW_BUSY
    bne     2b
    RECORD  r0
    mov     r0, #0
    strh    r0, [r5, #UW_CSR]
    RECORD_LDR r5, UW_CSR, ldrh
    DONE

fiq_handler:
und_handler:
    b       .
    .ltorg
