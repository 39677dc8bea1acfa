@ The units the run loop leaves out while they are idle, given work in the
@ middle of a long CPU-only stretch: before each case a delay lets every
@ unit fall idle again. The polling loops count their rounds (four
@ instructions each) until the effect shows, so the counts give the turn.
@ Mailbox: 1 the rounds until a character written to FFUART has left;
@ 2 ICPR after enabling the transmit interrupt, 3 after a second character
@ filled the holding register, 4 the rounds until the line rose again and
@ 5 until the last character left; 6 the rounds until SSP1 was no longer
@ busy after a word; 7 the rounds until a no-descriptor DMA channel stopped;
@ 8 the rounds until STUART saw the host's character, 9 ICPR then, 10 the
@ character, 11 ICPR right after the read, 12 the rounds until its line fell.
#include "pxa_guest.h"

#define FFUART_BASE     0x40100000
#define STUART_BASE     0x40700000
#define THR             0x00
#define IER             0x04
#define MCR             0x10
#define LSR             0x14
#define IER_UUE         0x40
#define IER_TIE         0x02
#define IER_RAVIE       0x01
#define MCR_OUT2        0x08
#define LSR_TEMT        0x40
#define LSR_DR          0x01
#define I_STUART        20
#define I_FFUART        22

#define SSP1_BASE       0x41000000
#define SSSR            0x08
#define SSDR            0x10
#define SSSR_BSY        0x10

#define DSADR0          0x204
#define DTADR0          0x208
#define DCMD0           0x20C
#define RUN             (1 << 31)
#define NODESCFETCH     (1 << 30)
#define STOPINTR        (1 << 3)
@ increment both addresses, 4-byte pieces, 32-byte bursts, 64 bytes
#define CMD             ((1 << 31) | (1 << 30) | (3 << 14) | (3 << 16) | 64)

    START
    ldr     r11, =MAILBOX + 4
    ldr     r6, =IC_BASE
    DELAY   3201

    UART_SEND_COUNT FFUART_BASE
    DELAY   2999

    @ FIFOs off: the first character goes to the shift register, the second
    @ fills the holding register and lowers TDRQ with the line.
    mov     r0, #MCR_OUT2
    str     r0, [r5, #MCR]
    mov     r0, #IER_UUE | IER_TIE
    str     r0, [r5, #IER]
    RECORD_LDR r6, ICPR
    mov     r0, #'a'
    str     r0, [r5, #THR]
    mov     r0, #'b'
    str     r0, [r5, #THR]
    RECORD_LDR r6, ICPR
    COUNT_UNTIL r6, ICPR, 1 << I_FFUART
    COUNT_UNTIL r5, LSR, LSR_TEMT
    mov     r0, #IER_UUE
    str     r0, [r5, #IER]
    DELAY   3003

    ldr     r5, =SSP1_BASE
    mov     r0, #0x55
    str     r0, [r5, #SSDR]
    COUNT_UNTIL r5, SSSR, SSSR_BSY, 0
    ldr     r0, [r5, #SSDR]
    DELAY   2997

    @ The channel starts with the last of its three registers.
    ldr     r5, =DMA_BASE
    ldr     r0, =RUN | NODESCFETCH
    str     r0, [r5, #DCSR0]
    ldr     r0, =MAILBOX + 0x1000
    str     r0, [r5, #DSADR0]
    add     r0, r0, #0x100
    str     r0, [r5, #DTADR0]
    ldr     r0, =CMD
    str     r0, [r5, #DCMD0]
    COUNT_UNTIL r5, DCSR0, STOPINTR
    DELAY   3001

    @ FIFOs off: reading RBR clears DR alone; the line falls at the next step.
    ldr     r5, =STUART_BASE
    mov     r0, #MCR_OUT2
    str     r0, [r5, #MCR]
    mov     r0, #IER_UUE | IER_RAVIE
    str     r0, [r5, #IER]
    COUNT_UNTIL r5, LSR, LSR_DR
    RECORD_LDR r6, ICPR
    RECORD_LDR r5, THR, ldrb
    RECORD_LDR r6, ICPR
    COUNT_UNTIL r6, ICPR, 1 << I_STUART, 0
    DONE

    NO_HANDLERS
