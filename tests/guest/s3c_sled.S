@ Hands the test port the address of `sled` and then loads the PC from the
@ port at every turn: from the fourth turn on, each instruction is one access
@ to the port, so the n-th access happens in turn n + 2.
#include "s3c_guest.h"

    .section .text.start, "ax"
    .global _start
_start:
    ldr     r1, =PROBE
    adr     r2, sled
    str     r2, [r1, #PROBE_ECHO]
sled:
    ldr     pc, [r1, #PROBE_ECHO]
    .ltorg
