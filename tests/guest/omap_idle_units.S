@ The units the run loop leaves out while they are idle (UARTs, DMA, uWire),
@ given work in the middle of a long CPU-only stretch, by a register access
@ or by a change of the interrupt controller. The polling loops count their
@ rounds (four instructions each) until the effect shows, so the counts give
@ the turn. Mailbox: 1 the rounds until a character written to UART3 has
@ left; 2 level 1's ITR with UART1's transmit interrupt raised through
@ level 2; 3 level 1's ITR after the guest cleared source 0, 4 the rounds
@ until UART1's next report handed level 2's output on again; 5 the rounds
@ until a DMA block on channel 2 ended, 6 level 1's ITR then, 7 the rounds
@ until the channel's next report raised its source again after the guest
@ cleared it; 8 the rounds until a uWire chip-select change and transfer
@ were done.
#include "omap_guest.h"

#define UART1_BASE      0xFFFB0000
#define UART3_BASE      0xFFFB9800
#define UART_IER        0x04
#define UART_MCR        0x10
#define IER_RESET       0x60            /* UUE, NRZE */
#define IER_TIE         0x02
#define MCR_OUT2        0x08
#define I2_UART1        14
#define CH2_BASE        (DMA_CHS_BASE + 2 * 0x40)
#define DST             (MAILBOX + 0x100)

    START
    ldr     r11, =MAILBOX + 4
    ldr     r6, =IC1_BASE
    ldr     r7, =IC2_BASE
    ldr     r0, =~(1 << I2_UART1)
    str     r0, [r7, #MIR]
    DELAY   3201

    UART_SEND_COUNT UART3_BASE
    DELAY   2999

    ldr     r5, =UART1_BASE
    mov     r0, #MCR_OUT2
    str     r0, [r5, #UART_MCR]
    mov     r0, #IER_RESET | IER_TIE
    str     r0, [r5, #UART_IER]
    RECORD_LDR r6, ITR
    DELAY   3001
    mvn     r0, #1
    str     r0, [r6, #ITR]
    RECORD_LDR r6, ITR
    COUNT_UNTIL r6, ITR, 1
    mov     r0, #IER_RESET
    str     r0, [r5, #UART_IER]
    DELAY   3003

    @ 32-bit elements, two frames of four, the block-end interrupt enabled;
    @ the channel's source is edge-triggered and stays pending.
    ldr     r5, =CH2_BASE
    DMA_START 2, src_data, DST, 4, 2, DMA_CSR_BLOCK, DMA_CCR_EN | DMA_CCR_SRC_INC | DMA_CCR_DST_INC
    COUNT_UNTIL r5, DMA_CCR, DMA_CCR_EN, 0, ldrh
    RECORD_LDR r6, ITR
    DELAY   3849
    mvn     r0, #1 << I_DMA_CH2_CH8
    str     r0, [r6, #ITR]
    COUNT_UNTIL r6, ITR, 1 << I_DMA_CH2_CH8
    ldrh    r0, [r5, #DMA_CSR]
    DELAY   4151

    @ Asserting the chip select holds the transfer for the uWire step; busy
    @ clears at the step after.
    ldr     r5, =UWIRE_BASE
    ldr     r0, =UW_NR(0) | UW_NW(8) | UW_CS_CMD | UW_START
    strh    r0, [r5, #UW_CSR]
    COUNT_UNTIL r5, UW_CSR, UW_BUSY, 0, ldrh
    DONE

    NO_HANDLERS
    .ltorg

src_data:
    .word   0x11111111, 0x22222222, 0x33333333, 0x44444444
    .word   0x55555555, 0x66666666, 0x77777777, 0x88888888
