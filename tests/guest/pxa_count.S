@ Straight-line code that counts its own instructions in r4: before the
@ instruction of turn n, r4 holds n - 1.
    .section .text.start, "ax"
    .global _start
_start:
    .rept 70000
    add     r4, r4, #1
    .endr
    b       .
