@ A console driver on the FFUART as boot loaders write one: 115200 8N1, a
@ line sent with the FIFOs off (waiting for THRE before each byte), a longer
@ one with the FIFOs on (waiting for TDRQ, which only asks while the FIFO is
@ at most half full), each followed by waiting for the transmitter to drain
@ (a driver does before it touches the FIFO control). It reports
@ how often it had to wait and the final status, then polls for input for
@ ever, counting its polls.
@ Mailbox: 1 waits with the FIFOs off, 2 waits with the FIFOs on, 3 LSR and
@ 4 IIR once drained, 5 polls since done, 6 characters received.
#include "pxa_guest.h"

#define FFUART_BASE     0x40100000
#define RBR             0x00
#define THR             0x00
#define DLL             0x00
#define DLH             0x04
#define IER             0x04
#define IIR             0x08
#define FCR             0x08
#define LCR             0x0C
#define MCR             0x10
#define LSR             0x14

#define LSR_DR          0x01
#define LSR_TDRQ        0x20
#define LSR_TEMT        0x40

    START
    ldr     r5, =FFUART_BASE
    ldr     r6, =MAILBOX
    mov     r0, #0x83               @ DLAB, 8 bits, 1 stop, no parity
    str     r0, [r5, #LCR]
    mov     r0, #8                  @ 14.7456 MHz / 16 / 8 = 115200 baud
    str     r0, [r5, #DLL]
    mov     r0, #0
    str     r0, [r5, #DLH]
    mov     r0, #0x03
    str     r0, [r5, #LCR]
    mov     r0, #0x0B               @ DTR, RTS, OUT2
    str     r0, [r5, #MCR]
    mov     r0, #0x40               @ unit on, no interrupts
    str     r0, [r5, #IER]

    adr     r1, line_plain
    bl      puts
    str     r4, [r6, #4]
    bl      drain                   @ resetting the FIFOs drops what is in flight

    mov     r0, #0x07               @ FIFOs on, both reset
    strb    r0, [r5, #FCR]
    adr     r1, line_fifo
    bl      puts
    str     r4, [r6, #8]
    bl      drain
    str     r0, [r6, #12]
    ldr     r0, [r5, #IIR]
    str     r0, [r6, #16]
    ldr     r1, =MAILBOX_DONE
    str     r1, [r6]

    mov     r7, #0                  @ polls
    mov     r8, #0                  @ characters received
2:  add     r7, r7, #1
    str     r7, [r6, #20]
    ldrb    r0, [r5, #LSR]          @ byte access, as many drivers make
    tst     r0, #LSR_DR
    ldrneb  r0, [r5, #RBR]
    addne   r8, r8, #1
    strne   r8, [r6, #24]
    b       2b

@ Sends the string at r1, each byte once TDRQ is set; r4 counts the status
@ reads that found it clear.
puts:
    mov     r4, #0
1:  ldrb    r2, [r1], #1
    cmp     r2, #0
    moveq   pc, lr
2:  ldr     r0, [r5, #LSR]
    tst     r0, #LSR_TDRQ
    addeq   r4, r4, #1
    beq     2b
    str     r2, [r5, #THR]
    b       1b

@ Waits until the transmitter is empty; returns the last LSR in r0.
drain:
    ldr     r0, [r5, #LSR]
    tst     r0, #LSR_TEMT
    beq     drain
    mov     pc, lr

irq_handler:
fiq_handler:
und_handler:
    b       .

line_plain:
    .asciz  "orvex console\r\n"
line_fifo:
    .asciz  "a line longer than half the transmit FIFO holds\r\n"
    .align  2
    .ltorg
