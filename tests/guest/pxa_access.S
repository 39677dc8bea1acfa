@ One bus access chosen by the test through the mailbox: word 1 the address,
@ word 2 the kind (0 ldr, 1 str, 2 ldrh, 3 strh), word 3 the value to store.
@ The value read lands in word 4; the mailbox is marked done afterwards.
#include "pxa_guest.h"

    .section .text.start, "ax"
    .global _start
_start:
    ldr     r5, =MAILBOX
    ldr     r1, [r5, #4]
    ldr     r2, [r5, #8]
    ldr     r3, [r5, #12]
    cmp     r2, #0
    ldreq   r0, [r1]
    cmp     r2, #1
    streq   r3, [r1]
    cmp     r2, #2
    ldreqh  r0, [r1]
    cmp     r2, #3
    streqh  r3, [r1]
    str     r0, [r5, #16]
    DONE
    .ltorg
