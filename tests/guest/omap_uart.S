@ The three UARTs interrupt in turn: for each, OUT2 and the transmit
@ interrupt enable raise its line at once (the transmitter is idle). The
@ handler records SIR_IRQ of level 1 and, when level 2 is the source, of
@ level 2 (else NONE), and the port's IIR, then takes the enable back.
#include "omap_guest.h"

#define UART_IER        0x04
#define UART_IIR        0x08
#define UART_MCR        0x10
#define IER_RESET       0x60            /* UUE, NRZE */
#define IER_TIE         0x02
#define MCR_OUT2        0x08
#define SIR_NONE        0xF000000F

    START
    ldr     r6, =IC1_BASE
    ldr     r7, =IC2_BASE
    ldr     r0, =~((1 << I_LEVEL_2) | (1 << I_UART3))
    str     r0, [r6, #MIR]
    ldr     r0, =~((1 << I2_UART1) | (1 << I2_UART2))
    str     r0, [r7, #MIR]
    ldr     r11, =MAILBOX + 4
    msr     cpsr_c, #0x53           @ SVC, IRQ on, FIQ off
    adr     r4, ports
    mov     r8, #3
next:
    ldr     r5, [r4], #4
    mov     r0, #MCR_OUT2
    str     r0, [r5, #UART_MCR]
    mov     r10, #0
    mov     r0, #IER_RESET | IER_TIE
    str     r0, [r5, #UART_IER]
1:  cmp     r10, #0
    beq     1b
    subs    r8, r8, #1
    bne     next
    DONE

irq_handler:
    stmfd   sp!, {r0}
    RECORD_LDR r6, SIR_IRQ
    cmp     r0, #I_LEVEL_2
    ldreq   r0, [r7, #SIR_IRQ]
    ldrne   r0, =SIR_NONE
    RECORD  r0
    RECORD_LDR r5, UART_IIR
    mov     r0, #IER_RESET
    str     r0, [r5, #UART_IER]
    mov     r10, #1
    ldmfd   sp!, {r0}
    subs    pc, lr, #4

fiq_handler:
und_handler:
    b       .
    .ltorg

ports:
    .word   0xFFFB0000, 0xFFFB0800, 0xFFFB9800
