@ Makes the one access its mailbox describes: word 0 the address, word 1
@ the kind (0 LDR, 1 STR, 2 LDRH, 3 STRB), word 2 the value to store. Ends
@ the run after it.
#include "s3c_guest.h"

    .section .text.start, "ax"
    .global _start
_start:
    ldr     r11, =MAILBOX
    ldmia   r11, {r0-r2}
    cmp     r1, #1
    ldrlo   r3, [r0]
    streq   r2, [r0]
    cmp     r1, #2
    ldreqh  r3, [r0]
    cmp     r1, #3
    streqb  r2, [r0]
    DONE
    .ltorg
