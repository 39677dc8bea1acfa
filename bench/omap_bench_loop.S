@ The OMAP benchmark guest: MPU timer 1 running with auto-reload as an OS
@ tick would (its interrupt masked in the CPU); then, copied to RAM and run
@ from there with the MMU off, PASSES hash passes over 1 KB of RAM (block
@ loads, data processing with rotated operands, a multiply-accumulate and
@ branches), and last a read of an address no region serves, which stops
@ the emulation.
#define RAM 0x10000000
#define CODE (RAM + 0x1000)
#define TMR1 0xFFFEC500
#define PASSES 80000
#define UNMAPPED 0x30000000

    .section .text.start, "ax"
    .global _start
_start:
    ldr     r0, =TMR1
    ldr     r1, =0xFFFF
    str     r1, [r0, #4]            @ LOAD_TIM
    mov     r1, #3                  @ ST, AR, prescaler 2
    str     r1, [r0]
    adr     r0, work
    adr     r1, work_end
    ldr     r2, =CODE
copy:
    ldr     r3, [r0], #4
    str     r3, [r2], #4
    cmp     r0, r1
    blo     copy
    ldr     pc, =CODE
    .ltorg

work:
    ldr     r0, =RAM
    mov     r1, #0
    ldr     r5, =PASSES
pass:
    mov     r2, #64
    mov     r3, r0
block:
    ldmia   r3!, {r4, r6, r7, r8}
    add     r1, r1, r4
    eor     r1, r6, r1, ror #7
    mla     r1, r7, r1, r8
    subs    r2, r2, #1
    bne     block
    str     r1, [r0], #4
    bic     r0, r0, #0x400
    subs    r5, r5, #1
    bne     pass
    ldr     r0, =UNMAPPED
    ldr     r0, [r0]
    .ltorg
work_end:
