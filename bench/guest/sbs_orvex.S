@ Start-up of the side-by-side benchmark as a ROM for orvex: after the run a
@ read of an address no region serves stops the emulation.
    .syntax unified
    .arm
    .equ UNMAPPED, 0x30000000

    .section .text.start, "ax"
    .global _start
_start:
    bl      sbs_run
    ldr     r0, =UNMAPPED
    ldr     r0, [r0]
    .ltorg
