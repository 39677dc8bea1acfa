@ Booted from NAND into the SRAM at 0: a page read started in the middle of a
@ long CPU-only stretch leaves the chip busy until the NAND controller's next
@ tick. The test puts the addresses of the controller's command, address and
@ status registers, and whether the chip wants the read confirmed, at
@ MAILBOX + 0x100. Mailbox: 0 the rounds (four instructions each) until the
@ chip was ready again. The last word written to the test port's echo is
@ DONE_MARK.
#include "s3c_guest.h"

#define NAND_CMD_READ           0x00
#define NAND_CMD_READ_CONFIRM   0x30
#define ADDR_CYCLES             5       /* a chip that expects fewer ignores the rest */
#define DONE_MARK               0xD0D0D0D0

    .section .text.start, "ax"
    .global _start
_start:
    ldr     r11, =MAILBOX
    ldr     r4, =MAILBOX + 0x100
    ldmia   r4, {r4, r5, r6, r8}    @ command, address, status, confirm
    ldr     r0, =3201
1:  subs    r0, r0, #1
    bne     1b

    mov     r0, #NAND_CMD_READ
    str     r0, [r4]
    mov     r1, #ADDR_CYCLES
2:  str     r0, [r5]
    subs    r1, r1, #1
    bne     2b
    cmp     r8, #0
    movne   r0, #NAND_CMD_READ_CONFIRM
    strne   r0, [r4]

    mov     r7, #0
3:  add     r7, r7, #1
    ldr     r0, [r6]
    tst     r0, #1
    beq     3b
    RECORD  r7
    ldr     r0, =PROBE
    ldr     r1, =DONE_MARK
    str     r1, [r0, #PROBE_ECHO]
    DONE
