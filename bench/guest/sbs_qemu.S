@ Start-up of the side-by-side benchmark as a flash image for
@ qemu-system-arm -M mainstone: the workloads in ARM and then in Thumb, after
@ which the semihosting exit call ends qemu.
    .syntax unified
    .arm
    .equ STACK_TOP, 0xA0100000
    .equ SYS_EXIT, 0x18
    .equ ADP_STOPPED_APPLICATION_EXIT, 0x20026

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
    mov     r0, #SYS_EXIT
    ldr     r1, =ADP_STOPPED_APPLICATION_EXIT
    swi     0x123456
    .ltorg
