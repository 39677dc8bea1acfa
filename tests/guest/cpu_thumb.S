@ Thumb snippets. Labels are Thumb functions (bit 0 set in the ELF), so the
@ guest machine starts them in Thumb state.
    .syntax unified
    .arch armv5te
    .thumb
    .text

    .macro snippet name
    .thumb_func
\name:
    .endm

    .balign 4
snippet bx_pc_aligned
    bx pc                       @ to ARM at the address + 4
    nop
    .arm
    b .
    .thumb
    .balign 4
    nop
snippet bx_pc_unaligned        @ at an address that is 2 mod 4
    bx pc
    .arm
    b .                         @ the rounded address + 4 is here
    .thumb

    .balign 4
    nop
snippet ldr_pc_unaligned
    ldr r0, [pc, #4]            @ from (address + 4) rounded down, + 4
    b .
    .balign 4
    .word 0x11111111
    .word 0x22222222
    .word 0x33333333

    .balign 4
snippet add_pc_aligned
    add r0, pc, #8
    b .
    .balign 4
    nop
snippet add_pc_unaligned
    add r0, pc, #8
    b .

snippet mov_pc_r1
    mov pc, r1
snippet add_pc_hi
    add pc, r1
snippet add_hi
    add r9, r1                  @ high register, no flags
    b .
snippet mov_hi_from_pc
    mov r10, pc
    b .
snippet cmp_hi
    cmp r9, r1
    b .

snippet ldmia_base_in_list
    .short 0xC803               @ ldmia r0!, {r0, r1}
    b .
snippet ldmia_wb
    ldmia r0!, {r1, r2}
    b .
snippet stmia_base_in_list
    .short 0xC003               @ stmia r0!, {r0, r1}: no write-back
    b .
snippet pop_pc
    pop {pc}
snippet push_lr
    push {r0, r1, lr}
    b .

snippet lsrs_0
    .short 0x0808               @ lsrs r0, r1, #0: a shift by 32
    b .
snippet alu_ops
    adcs r0, r1
    sbcs r2, r3
    rors r4, r5
    muls r6, r7
    negs r1, r1
    b .

    .balign 4
snippet bl_pair
    bl 1f                       @ 0xF000, 0xF800 with offset 0
1:  b .
    .balign 4
snippet blx_pair
    blx arm_target
    .balign 4
    nop
snippet lone_suffix
    .short 0xF800               @ BL suffix with whatever r14 holds
snippet blx_r14
    blx r14
snippet blx_r1
    blx r1
snippet beq_back
    beq beq_back                @ taken: parks
    b .

snippet undef_de
    .short 0xDE00
snippet undef_b1
    .short 0xB100
snippet swi_ab
    swi 0xAB
    b .
snippet swi_12
    swi 0x12
snippet bkpt_
    bkpt 0x12

    .arm
    .balign 4
arm_target:
    b .
