@ An I2C write of six bytes fed by DMA: channel 1, synchronised on the I2C
@ transmit request, moves three halfwords from the ROM into the data
@ register, one per request, and interrupts at its block end. The handler
@ records SIR_IRQ, the channel's status and the I2C status and count.
#include "omap_guest.h"

#define CH1_BASE        (DMA_CHS_BASE + 1 * 0x40)

    START
    UNMASK_ONLY I_DMA_CH1_CH7
    ldr     r5, =CH1_BASE
    @ three 16-bit elements, the destination constant
    DMA_START 1, src_data, I2C_BASE + I2C_DATA, 3, 1, DMA_CSR_BLOCK, DMA_CCR_EN | DMA_CCR_SRC_INC | DMA_REQ_I2C_TX

    ldr     r8, =I2C_BASE
    mov     r0, #0x50
    str     r0, [r8, #I2C_SA]
    mov     r0, #6
    str     r0, [r8, #I2C_CNT]
    mov     r0, #I2C_BUF_XDMA_EN
    str     r0, [r8, #I2C_BUF]
    ldr     r0, =I2C_CON_EN | I2C_CON_MST | I2C_CON_TRX | I2C_CON_STP | I2C_CON_STT
    str     r0, [r8, #I2C_CON]
    msr     cpsr_c, #0x53           @ SVC, IRQ on, FIQ off
    b       .

irq_handler:
    ldr     r11, =MAILBOX + 4
    RECORD_LDR r6, SIR_IRQ
    RECORD_LDR r5, DMA_CSR, ldrh
    RECORD_LDR r8, I2C_STAT
    RECORD_LDR r8, I2C_CNT
    DONE

fiq_handler:
und_handler:
    b       .
    .ltorg

src_data:
    .hword  0x2211, 0x4433, 0x6655
