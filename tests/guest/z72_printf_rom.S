@ A ROM for orvex-z72 whose print routine sits where the Zire 72 ROM's does,
@ at virtual 0x200959BC: the MMU maps that megabyte onto RAM, where the ROM
@ puts a routine that counts its calls in r8. One call with "hook %d\n" and
@ 72, then "ran\n" or "missed\n" through the semihosting call.
#include "pxa_guest.h"

#define TTB             0xA0004000
#define PRINTF_PC       0x200959BC
#define PRINTF_PA       0xA02959BC
#define SECTION         0xC02       /* AP read/write, domain 0, section */

    START
    CLEAR_TTB TTB
    ldr     r0, =TTB
    ldr     r1, =0x00000000 | SECTION   @ ROM
    str     r1, [r0]
    ldr     r1, =0xA0000000 | SECTION   @ RAM
    add     r2, r0, #0xA00 * 4
    str     r1, [r2]
    ldr     r1, =0xA0200000 | SECTION   @ the print routine's megabyte
    str     r1, [r0, #0x200 * 4]
    ldr     r0, =PRINTF_PA
    adr     r1, routine
    ldmia   r1, {r2, r3}
    stmia   r0, {r2, r3}

    MMU_ON  TTB

    mov     r8, #0
    adr     r0, fmt
    mov     r1, #72
    bl      print
    cmp     r8, #1
    adreq   r1, ran
    adrne   r1, missed
    mov     r0, #4
    swi     0x123456
    b       .

print:
    ldr     pc, =PRINTF_PC

routine:
    add     r8, r8, #1
    bx      lr

irq_handler:
fiq_handler:
und_handler:
    b       .

fmt:    .asciz  "hook %d\n"
ran:    .asciz  "ran\n"
missed: .asciz  "missed\n"
    .align  2
    .ltorg
