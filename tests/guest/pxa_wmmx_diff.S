@ The Wireless MMX differential test: one generated instruction per case,
@ run by the same loop under qemu-arm -cpu pxa270 (a static Linux program:
@ cases on standard input, results on standard output) and on our CPU
@ (the test enters wmmx_run_cases itself).
@
@ Case (58 words): the instruction, flags (bit 0: r4-r7 hold offsets into
@ the scratch memory), r4-r7, wCGR0-3, wR0-wR15, 64 bytes of scratch.
@ Result (56 words): r4-r7 (offsets again where the case had them),
@ wCGR0-3, wR0-wR15, the scratch. The instruction may use r4-r7 only.
    .syntax unified
    .arm
#include "qemu_user.h"

    .equ CASE_SIZE, 232
    .equ RESULT_SIZE, 224
    .equ MAX_CASES, 8192

    .section .text.start, "ax"
    .global _start
_start:
    @ The instruction under test runs from the work area: make the image
    @ readable, writable and executable.
    QEMU_USER_RWX_READ_STDIN _start, wmmx_end, wmmx_cases, CASE_SIZE * MAX_CASES

    mov     r0, r4
    mov     r1, #0                      @ cases = bytes / CASE_SIZE
count:
    subs    r5, r5, #CASE_SIZE
    addge   r1, r1, #1
    bgt     count
    mov     r6, r1
    ldr     r2, =wmmx_out
    ldr     r3, =wmmx_work
    bl      wmmx_run_cases

    ldr     r4, =wmmx_out
    mov     r0, #RESULT_SIZE
    mul     r5, r6, r0                  @ bytes left to write
write_more:
    cmp     r5, #0
    moveq   r0, #0
    beq     exit
    mov     r0, #1
    mov     r1, r4
    mov     r2, r5
    mov     r7, #SYS_WRITE
    svc     #0
    cmp     r0, #0
    movle   r0, #4
    ble     exit
    add     r4, r4, r0
    sub     r5, r5, r0
    b       write_more

exit:
    mov     r7, #SYS_EXIT
    svc     #0

@ r0 cases, r1 their number, r2 results, r3 the work area (the instruction
@ slot; the scratch memory a page further on).
    .global wmmx_run_cases
wmmx_run_cases:
    push    {r4-r11, lr}
    mov     r8, r0
    mov     r9, r1
    mov     r10, r2
    mov     r11, r3
    ldr     r0, =0xE1A0F00E             @ mov pc, lr: back from the slot
    str     r0, [r11, #4]
next_case:
    subs    r9, r9, #1
    bmi     cases_done
    ldr     r0, [r8]
    str     r0, [r11]
    add     r0, r8, #24
    ldmia   r0, {r1, r2, r3, r12}
    tmcr    wcgr0, r1
    tmcr    wcgr1, r2
    tmcr    wcgr2, r3
    tmcr    wcgr3, r12
    add     r0, r8, #40
    .irp    n, 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15
    wldrd   wr\n, [r0, #8 * \n]
    .endr
    add     r0, r8, #168
    add     r1, r11, #4096
    bl      copy_scratch
    add     r0, r8, #8
    ldmia   r0, {r4-r7}
    ldr     r0, [r8, #4]
    add     r12, r11, #4096
    tst     r0, #1
    addne   r4, r4, r12
    addne   r5, r5, r12
    addne   r6, r6, r12
    addne   r7, r7, r12
    mov     lr, pc
    mov     pc, r11                     @ the instruction under test
    ldr     r0, [r8, #4]
    add     r12, r11, #4096
    tst     r0, #1
    subne   r4, r4, r12
    subne   r5, r5, r12
    subne   r6, r6, r12
    subne   r7, r7, r12
    stmia   r10!, {r4-r7}
    tmrc    r0, wcgr0
    tmrc    r1, wcgr1
    tmrc    r2, wcgr2
    tmrc    r3, wcgr3
    stmia   r10!, {r0-r3}
    .irp    n, 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15
    wstrd   wr\n, [r10], #8
    .endr
    add     r0, r11, #4096
    mov     r1, r10
    bl      copy_scratch
    add     r10, r10, #64
    add     r8, r8, #CASE_SIZE
    b       next_case
cases_done:
    pop     {r4-r11, pc}

@ 64 bytes from r0 to r1; changes r0-r3.
copy_scratch:
    mov     r2, #64
1:  ldr     r3, [r0], #4
    str     r3, [r1], #4
    subs    r2, r2, #4
    bne     1b
    mov     pc, lr

    .global wmmx_parked
wmmx_parked:
    b       .
    .ltorg

    .bss
    .balign 4096                        @ the slot's page holds nothing else
    .global wmmx_work
wmmx_work:
    .space  8192
    .global wmmx_cases
wmmx_cases:
    .space  CASE_SIZE * MAX_CASES
    .global wmmx_out
wmmx_out:
    .space  RESULT_SIZE * MAX_CASES
    .balign 4096
wmmx_end:
