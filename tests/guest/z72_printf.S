@ Calls of the Zire 72 ROM's print routine at 0x200959BC, as its callers make
@ them: the format in r0, the arguments in r1-r3 and then on the stack. The
@ test places the routine there (it counts its calls in r8 and returns).
#define PRINTF_PC   0x200959BC
#define STACK_TOP   0x200F0000

    .section .text.start, "ax"
    .global _start
_start:
    b       .

    .global call_hello
call_hello:
    ldr     sp, =STACK_TOP
    adr     r0, fmt_hello
    mov     r1, #5
    bl      print
    b       .

@ Every conversion; the fourth argument on goes on the stack.
    .global call_all
call_all:
    ldr     sp, =STACK_TOP
    adr     r0, fmt_all
    ldr     r1, =0xBEEF
    ldr     r2, =0xCAFE
    ldr     r3, =0x1234
    adr     r4, stack_args
    ldmia   r4, {r4-r9}
    adr     r6, a_string
    sub     sp, sp, #24
    stmia   sp, {r4-r9}
    mov     r8, #0
    bl      print
    b       .

    .global call_tail
call_tail:
    ldr     sp, =STACK_TOP
    adr     r0, fmt_tail
    bl      print
    b       .

    .global call_unknown
call_unknown:
    ldr     sp, =STACK_TOP
    adr     r0, fmt_unknown
    bl      print
    b       .

@ The routine in Thumb state: the test places Thumb code there.
    .global call_thumb
call_thumb:
    ldr     sp, =STACK_TOP
    adr     r0, fmt_thumb
    mov     r1, #7
    mov     r7, #0
    ldr     r12, =PRINTF_PC | 1
    blx     r12
    b       .

print:
    ldr     pc, =PRINTF_PC

fmt_hello:   .asciz "x=%d\n"
fmt_all:     .asciz "%x %X %a %d %u %s %% %08lx %.2u %ld|"
fmt_tail:    .asciz "end%"
fmt_unknown: .asciz "%q!"
fmt_thumb:   .asciz "thumb %u\n"
a_string:    .asciz "str"
    .align  2
@ %d, %u, %s (filled in), %08lx, %.2u, %ld
stack_args:
    .word   -7, 4000000000, 0, 0xAB, 42, 0x80000000
    .ltorg
