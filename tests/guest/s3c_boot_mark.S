@ Booted from NAND into the SRAM at 0: marks the mailbox with a word from its
@ start and one from the end of the 4 KB, which came from the last page.
#include "s3c_guest.h"

    .section .text.start, "ax"
    .global _start
_start:
    ldr     r11, =MAILBOX
    ldr     r0, mark
    RECORD  r0
    ldr     r0, =end_mark
    ldr     r0, [r0]
    RECORD  r0
    DONE
mark:
    .word   0xB007C0DE
    .ltorg
    .org    0xFFC
end_mark:
    .word   0xB007C0DE
