@ The side-by-side benchmark's run, shared by its two start-up files: the
@ workloads in ARM and then in Thumb, with the mode and repeats of the
@ parameter file (sbs_mmu_off.S or sbs_mmu_on.S) linked with it.
    .syntax unified
    .arm
    .equ STACK_TOP, 0xA0100000

    .text
    .global sbs_run
sbs_run:
    ldr     sp, =STACK_TOP
    push    {lr}
    ldr     r0, =sbs_mode
    ldr     r1, =sbs_repeats
    bl      bench_main
    ldr     r0, =sbs_mode
    orr     r0, r0, #2
    ldr     r1, =sbs_repeats
    bl      bench_main
    pop     {pc}
    .ltorg
