@ Guest code for runs of many steps in one call: a loop that never parks,
@ mixing ARM and Thumb, data processing, loads and stores, block transfers,
@ multiplies, calls and conditional code, with an interrupt that a device
@ write raises twice every 32 passes, once while it is masked; and two
@ straight runs of adds around a store to the device's cut register (ARM
@ and Thumb).
@
@ The test device at DEV: a write to +0 raises the IRQ line, to +4 lowers
@ it, to +8 cuts the running stretch to at most the written number of
@ further steps.
    .syntax unified
    .arch armv5te
    .section .text.start, "ax"
    .arm
    .global _start
_start:
    b .             @ reset
    b .             @ undefined
    b .             @ SWI
    b .             @ prefetch abort
    b .             @ data abort
    b .
    b irq
    b .             @ FIQ

    .equ DEV, 0x40000000
    .equ BUF, 0xA0000100

irq:
    str r0, [r9, #4]
    add r10, r10, #1
    subs pc, lr, #4

    .global mix
mix:
    ldr r9, =DEV
    ldr r8, =BUF
    ldr sp, =0xA0008000
    mov r0, #0
    mov r10, #0
    msr cpsr_c, #0x13       @ SVC with the IRQ unmasked
mix_loop:
    add r0, r0, #1
    and r1, r0, #31
    str r0, [r8, r1, lsl #2]
    ldr r2, [r8, r1, lsl #2]
    eors r3, r2, r0, ror #3
    cmp r1, #17
    streq r0, [r9]          @ the interrupt, taken before the next step
    addne r3, r3, #7
    cmp r1, #5
    msreq cpsr_c, #0x93     @ masked while the line rises
    streq r0, [r9]
    moveq r12, #0x13
    msreq cpsr_c, r12       @ unmasked: taken before the next step
    ldmia r8, {r4-r7}
    stmdb sp!, {r4-r7}
    ldmia sp!, {r4-r7}
    umull r4, r5, r3, r0
    mla r6, r4, r5, r0
    strh r6, [r8, #0x80]
    ldrsh r7, [r8, #0x80]
    bl twice
    tst r0, #3
    bicseq r11, r3, #0xFF
    ldr r12, =mix_thumb
    bx r12
    .thumb
    .thumb_func
mix_thumb:
    mov r1, r8
    movs r4, #5
3:  adds r5, r5, r4
    lsls r6, r5, #3
    subs r4, #1
    bne 3b
    ldr r7, [r1, #0]
    str r6, [r1, #4]
    push {r4-r7}
    pop {r4-r7}
    ldr r7, [r1, #4]
    str r6, [r1, #8]
    bl thumb_leaf
    ldr r4, =mix_loop
    bx r4
thumb_leaf:
    muls r5, r4, r5
    eors r5, r6
    bx lr
    .ltorg
    .arm
twice:
    add r3, r3, r3
    mov pc, lr
    .ltorg

@ r9 = DEV, r1 = the steps the cut allows after it, r2 counts the adds.
    .global cut_arm
cut_arm:
    add r2, r2, #1
    add r2, r2, #1
    str r1, [r9, #8]        @ the third step
    .rept 16
    add r2, r2, #1
    .endr
    b .

    .thumb
    .global cut_thumb
    .thumb_func
cut_thumb:
    adds r2, #1
    adds r2, #1
    str r1, [r3, #8]        @ the third step; r3 = DEV
    .rept 16
    adds r2, #1
    .endr
    b .
    .ltorg

@ Tight loops for one long run, ARM and Thumb.
    .arm
    .global spin_arm
spin_arm:
    add r0, r0, #1
    b spin_arm

    .thumb
    .global spin_thumb
    .thumb_func
spin_thumb:
    adds r0, #1
    b spin_thumb

@ The ROM spans whole blocks that the bus serves directly, so that fetches
@ with the MMU off come from the CPU's fetch window.
    .balign 2048, 0
