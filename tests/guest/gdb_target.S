@ A loop for the debugger to stop, step and watch: counts in r0 and stores
@ the count to the first word of RAM each turn.
    .section .text.start, "ax"
    .global _start
_start:
    mov     r0, #0
    mov     r1, #0xA0000000
loop:
    add     r0, r0, #1
    str     r0, [r1]
    b       loop
