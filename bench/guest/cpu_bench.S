@ Start-up of the CPU benchmark (bench/cpu_bench.cpp): the host sets r0 to
@ the mode and r1 to the repeats; the guest parks in a loop when done.
    .syntax unified
    .arm
    .equ STACK_TOP, 0xA0100000

    .section .text.start, "ax"
    .global _start
_start:
    b       reset
    .rept 7
    b       .
    .endr
reset:
    ldr     sp, =STACK_TOP
    bl      bench_main
done:
    b       .
    .ltorg
