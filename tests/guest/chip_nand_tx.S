@ The Palm TX's NAND driven the way its ROM drives it: read the ID, program
@ 16 bytes at the start of page 3, read the status, read the page back. The
@ chip's ready line is GPIO 18, polled in GPLR0.
@ Mailbox: bytes 4-8 the ID, word 3 GPLR0 right after the program command,
@ word 4 the status byte, bytes 0x20-0x2F the page read back.
#include "pxa_guest.h"

#define NAND_DATA   0x04000000
#define NAND_ALE    0x05000000
#define NAND_CLE    0x06000000
#define GPLR0       0x40E00000
#define RDY         (1 << 18)

.macro WAIT_READY
1:  ldr     r0, [r9]
    tst     r0, #RDY
    beq     1b
.endm

.macro ADDR_PAGE3
    mov     r0, #0
    strb    r0, [r7]            @ column, low and high
    strb    r0, [r7]
    mov     r0, #3
    strb    r0, [r7]            @ page, low and high
    mov     r0, #0
    strb    r0, [r7]
.endm

@ \count data bytes into the mailbox from byte \at on.
.macro READ_BYTES count, at
    add     r2, r5, #\at
    mov     r1, #0
1:  ldrb    r0, [r6]
    strb    r0, [r2, r1]
    add     r1, r1, #1
    cmp     r1, #\count
    bne     1b
.endm

    .section .text.start, "ax"
    .global _start
_start:
    ldr     r5, =MAILBOX
    ldr     r6, =NAND_DATA
    ldr     r7, =NAND_ALE
    ldr     r8, =NAND_CLE
    ldr     r9, =GPLR0
    WAIT_READY

    mov     r0, #0x90           @ read ID
    strb    r0, [r8]
    mov     r0, #0
    strb    r0, [r7]
    READ_BYTES 5, 4

    mov     r0, #0x80           @ program
    strb    r0, [r8]
    ADDR_PAGE3
    mov     r1, #0
prog:
    mov     r0, #17
    mul     r0, r1, r0
    add     r0, r0, #1
    strb    r0, [r6]
    add     r1, r1, #1
    cmp     r1, #16
    bne     prog
    mov     r0, #0x10
    strb    r0, [r8]
    ldr     r0, [r9]
    str     r0, [r5, #12]
    WAIT_READY

    mov     r0, #0x70           @ read status
    strb    r0, [r8]
    ldrb    r0, [r6]
    str     r0, [r5, #16]

    mov     r0, #0x00           @ read, confirmed by 0x30
    strb    r0, [r8]
    ADDR_PAGE3
    mov     r0, #0x30
    strb    r0, [r8]
    WAIT_READY
    READ_BYTES 16, 0x20
    DONE
    .ltorg
