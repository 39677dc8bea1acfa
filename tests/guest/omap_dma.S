@ DMA channel 2 copies a block of two frames of four words from the ROM to
@ RAM at once, unsynchronised, with the block-end interrupt enabled, while
@ the guest waits. The handler records SIR_IRQ, the channel's status (twice:
@ the read clears it), its control register and level 1's ITR after the
@ acknowledge.
#include "omap_guest.h"

#define CH2_BASE        (DMA_CHS_BASE + 2 * 0x40)
#define DST             (MAILBOX + 0x100)

    START
    UNMASK_ONLY I_DMA_CH2_CH8
    ldr     r5, =CH2_BASE
    @ 32-bit elements, two frames of four
    DMA_START 2, src_data, DST, 4, 2, DMA_CSR_BLOCK, DMA_CCR_EN | DMA_CCR_SRC_INC | DMA_CCR_DST_INC
    msr     cpsr_c, #0x53           @ SVC, IRQ on, FIQ off
    b       .

irq_handler:
    ldr     r11, =MAILBOX + 4
    RECORD_LDR r6, SIR_IRQ
    RECORD_LDR r5, DMA_CSR, ldrh
    RECORD_LDR r5, DMA_CSR, ldrh
    RECORD_LDR r5, DMA_CCR, ldrh
    RECORD_LDR r6, ITR
    DONE

fiq_handler:
und_handler:
    b       .
    .ltorg

src_data:
    .word   0x11111111, 0x22222222, 0x33333333, 0x44444444
    .word   0x55555555, 0x66666666, 0x77777777, 0x88888888
