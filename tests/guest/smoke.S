@ A few known instruction words and data, read back through the bus.
    .section .text.start, "ax"
    .global _start
_start:
    mov     r0, #1
    add     r1, r0, #2
    b       _start
    .word   0x12345678
    .ascii  "orvex!"
