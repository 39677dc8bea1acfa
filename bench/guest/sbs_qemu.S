@ Start-up of the side-by-side benchmark as a flash image for
@ qemu-system-arm -M mainstone: after the run the semihosting exit call ends
@ qemu.
    .syntax unified
    .arm
    .equ SYS_EXIT, 0x18
    .equ ADP_STOPPED_APPLICATION_EXIT, 0x20026

    .section .text.start, "ax"
    .global _start
_start:
    bl      sbs_run
    mov     r0, #SYS_EXIT
    ldr     r1, =ADP_STOPPED_APPLICATION_EXIT
    swi     0x123456
    .ltorg
