@ Guest code for runs of many steps in one call: a loop that never parks,
@ mixing ARM and Thumb, data processing, loads and stores, block transfers,
@ multiplies, shifts by a register, calls and conditional code, with an interrupt that a device
@ write raises twice every 32 passes, once while it is masked; and two
@ straight runs of adds around a store to the device's cut register (ARM
@ and Thumb); code that stores into its own straight run ahead of the PC,
@ ARM and Thumb at the same addresses in turn; a load that aborts in the
@ middle of a straight run; one routine run in a privileged and in user mode.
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
    b swi           @ SWI
    b .             @ prefetch abort
    b dabt          @ data abort
    b .
    b irq
    b .             @ FIQ

    .equ DEV, 0x40000000
    .equ BUF, 0xA0000100

irq:
    str r0, [r9, #4]
    add r10, r10, #1
    subs pc, lr, #4

@ Back in SVC mode after the SWI.
swi:
    mov pc, lr

@ Counts the abort in r11 and goes on after the aborted instruction.
dabt:
    add r11, r11, #1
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
    mov r12, r8
    @ The base in the list, written back (encoded by hand: the assembler
    @ warns of them): stmia r12!, {r4, r12} stores its old value; ldmia
    @ r12!, {r5, r12} loads it, and the writeback wins.
    .inst 0xE8AC1010
    .inst 0xE8BC1020
    ldmia r12, {r6, r12}    @ no writeback: the base loaded
    movs r3, r3, ror r0     @ shifts by every amount the low byte gives
    adds r3, r3, r2, lsr r0
    eor r3, r3, r2, asr r0
    orrs r3, r3, r0, lsl r0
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

@ Self-modifying code: every pass copies the ARM or (odd passes) the Thumb
@ routine to SMC_AT, forgets the instruction cache and calls it. The
@ routine stores a word, a halfword, a byte and a one-register STM into
@ instructions further on in its own straight run (on every other pair of
@ passes the word it stores is the one already there); the adds it runs
@ sum up in r4. With the instruction cache on, the lines it fetched are
@ stale, and the old instructions run.
    .equ SMC_AT, 0xA0002000
    .arm
    .global smc
smc:
    ldr r8, =BUF
    ldr sp, =0xA0008000
    mov r10, #0
    mov r4, #0
smc_pass:
    add r10, r10, #1
    ands r9, r10, #1
    ldreq r0, =smc_arm
    ldreq r2, =smc_arm_end
    ldrne r0, =smc_thumb
    ldrne r2, =smc_thumb_end
    ldr r1, =SMC_AT
2:  ldr r3, [r0], #4
    str r3, [r1], #4
    cmp r0, r2
    blo 2b
    mov r0, #0
    mcr p15, 0, r0, c7, c5, 0
    cmp r9, #0
    ldreq r6, =SMC_AT + 16
    ldreq r1, =SMC_AT + 28
    ldreq r7, =0xE2844003   @ add r4, r4, #3
    ldreq r3, =0x4006       @ ... #6
    ldreq r11, =SMC_AT
    ldrne r6, =SMC_AT + 8
    ldrne r1, =SMC_AT + 16
    ldrne r7, =0x34043403   @ adds r4, #3; adds r4, #4
    ldrne r3, =0x3406       @ adds r4, #6
    ldrne r11, =SMC_AT + 1
    mov r2, #8              @ ... #8
    tst r10, #2
    subeq r7, r7, #2        @ add r4, r4, #1 (ARM): what the word holds
    blx r11
    str r4, [r8, #0x40]
    b smc_pass
    .ltorg

@ r6: the word to store r7 into, r3 and r2 go 4 and 8 bytes on; r1: the STM's.
    .balign 4
smc_arm:
    str r7, [r6, #0]
    strh r3, [r6, #4]
    strb r2, [r6, #8]
    stmia r1, {r7}
    add r4, r4, #1
    add r4, r4, #5
    add r4, r4, #7
    add r4, r4, #9
    eor r4, r4, r4, ror #7
    bx lr
smc_arm_end:

@ The same for Thumb: r6 the word of two adds, r3 goes 4 bytes on, r2 6.
    .thumb
    .balign 4
smc_thumb:
    str r7, [r6, #0]
    strh r3, [r6, #4]
    strb r2, [r6, #6]
    stmia r1!, {r7}
    adds r4, #1
    adds r4, #2
    adds r4, #5
    adds r4, #7
    adds r4, #9
    adds r4, #11
    lsls r0, r4, #3
    eors r4, r0
    bx lr
    .balign 4
smc_thumb_end:

@ An aligned-looking run whose load is misaligned every 64th pass: the
@ alignment fault's data abort in the middle of a straight run. Every 32nd
@ pass a block load from r7 (set by the host), which may run from one
@ section into the next.
    .arm
    .global abort_mid
abort_mid:
    ldr r8, =BUF
    add r9, r8, #2
    mov r0, #0
    mov r11, #0
3:  tst r0, #31
    ldmiaeq r7, {r5, r6, r10, r12}
    add r0, r0, #1
    add r1, r0, r0
    tst r0, #63
    ldreq r2, [r9]
    ldrne r2, [r8, #0x40]
    add r3, r1, r2
    str r3, [r8, #0x40]
    eor r4, r3, r0
    b 3b

@ One routine in SVC mode and again in user mode, back through the SWI.
@ r7 (set by the host) may point into a section that user mode may not
@ access: its load aborts there (counted in r11).
    .global priv
priv:
    ldr r8, =BUF
    ldr sp, =0xA0008000
    mov r10, #0
    mov r11, #0
4:  add r10, r10, #1
    bl shared
    msr cpsr_c, #0xD0
    ldr sp, =0xA0007000
    bl shared
    swi 0
    b 4b
shared:
    ldr r5, [r7]
    ldr r0, [r8, #0x44]
    add r0, r0, r10
    str r0, [r8, #0x44]
    stmdb sp!, {r0, r10}
    ldmia sp!, {r2, r3}
    mrs r1, cpsr
    str r1, [r8, #0x48]
    eor r2, r2, r1
    bx lr
    .ltorg

@ The ROM spans whole blocks that the bus serves directly, so that fetches
@ with the MMU off come from the CPU's fetch window.
    .balign 2048, 0
