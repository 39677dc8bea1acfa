@ Calls of the Dell Axim X3 ROM's print routine at 0x8006EE64, Thumb code,
@ as its callers make them: a UTF-16 format in r0 and the address of the
@ argument words in r1. The test places the routine there (it counts its
@ calls in r7 and returns).
#define PRINTF_PC   0x8006EE64
#define STACK_TOP   0x800F0000

    .syntax unified
    .section .text.start, "ax"
    .global _start
_start:
    b       .

@ r0 = format, r1 = arguments; the routine entered in Thumb state.
.macro CALL name, fmt, args
    .global \name
\name:
    ldr     sp, =STACK_TOP
    adr     r0, \fmt
    adr     r1, \args
    mov     r7, #0
    ldr     r12, =PRINTF_PC | 1
    blx     r12
    b       .
.endm

    CALL    call_all, fmt_all, args_all
    CALL    call_width, fmt_width, args_width
    CALL    call_tail, fmt_tail, args_width
    CALL    call_unknown, fmt_unknown, args_width

@ The format's address with bit 0 set, as a Thumb caller may pass it.
    .global call_odd_format
call_odd_format:
    ldr     sp, =STACK_TOP
    adr     r0, fmt_width
    orr     r0, r0, #1
    adr     r1, args_width
    mov     r7, #0
    ldr     r12, =PRINTF_PC | 1
    blx     r12
    b       .

@ An ARM instruction at the address is not the routine: no hook there.
    .global call_arm
call_arm:
    ldr     sp, =STACK_TOP
    adr     r0, fmt_width
    adr     r1, args_width
    mov     r7, #0
    ldr     r12, =PRINTF_PC
    blx     r12
    b       .

    .align  1
fmt_all:     .string16 "%x %X %a %d %u %s %% %.2u|"
fmt_width:   .string16 "w=%08lx\n"
fmt_tail:    .string16 "end%"
fmt_unknown: .string16 "%q!"
str_wide:    .string16 "wide"
    .align  2
args_all:
    .word   0xBEEF, 0xCAFE, 0x1234, -7, 4000000000, str_wide + 1, 42
args_width:
    .word   0xAB
    .ltorg
