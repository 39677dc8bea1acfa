@ Start-up of the side-by-side benchmark as a ROM for orvex: the workloads in
@ ARM and then in Thumb, after which a read of an address no region serves
@ stops the emulation.
    .syntax unified
    .arm
    .equ STACK_TOP, 0xA0100000
    .equ UNMAPPED, 0x30000000

    .section .text.start, "ax"
    .global _start
_start:
    ldr     sp, =STACK_TOP
    ldr     r0, =sbs_mode
    ldr     r1, =sbs_repeats
    bl      bench_main
    ldr     r0, =sbs_mode
    orr     r0, r0, #2
    ldr     r1, =sbs_repeats
    bl      bench_main
    ldr     r0, =UNMAPPED
    ldr     r0, [r0]
    .ltorg
