@ Load, store, block transfer and swap snippets; the tests point the base
@ registers into RAM.
    .syntax unified
    .arm
    .text

ldr_post:       ldr r0, [r1], #4
                b .
ldrt_post:      ldrt r0, [r1], #4
                b .
ldr_pre_wb:     ldr r0, [r1, #4]!
                b .
ldr_wb_misaligned: ldr r0, [r1, #2]!
                b .
ldr_base_is_rd: ldr r1, [r1, #4]!           @ the written-back address wins
                b .
ldr_reg_lsl:    ldr r0, [r1, r2, lsl #2]
                b .
ldr_reg_sub_post: ldr r0, [r1], -r2, asr #1
                b .
ldrb_:          ldrb r0, [r1, #1]
                b .
strb_:          strb r0, [r1, #3]
                b .
ldr_pc_post:    ldr pc, [sp], #4
str_pc:         str pc, [r0]
                b .
ldrh_:          ldrh r0, [r1, #2]
                b .
ldrsb_:         ldrsb r0, [r1, #3]
                b .
ldrsh_:         ldrsh r0, [r1, #2]
                b .
ldrh_post_reg:  ldrh r0, [r1], r2
                b .
strh_odd:       strh r0, [r1, #1]
                b .
ldrd_:          ldrd r2, r3, [r0]
                b .
strd_pre_wb:    strd r2, r3, [r0, #8]!
                b .

ldmia_wb_base_in_list: .word 0xE8B00003     @ ldmia r0!, {r0, r1}
                b .
stmia_wb_base_in_list: .word 0xE8A00003     @ stmia r0!, {r0, r1}
                b .
ldmia_empty_wb: .word 0xE8B00000            @ ldmia r0!, {}
                b .
push_:          stmdb sp!, {r0-r3, lr}
                b .
ldmib_:         ldmib r0, {r1, r2}
                b .
ldmda_:         ldmda r0, {r1, r2}
                b .
ldmfd_ret:      msr spsr_fsxc, r1
                ldmfd sp!, {r0, pc}^
stm_user:       stmia r0, {r13, r14}^
                b .
ldm_user:       ldmia r0, {r13, r14}^
                b .
stm_user_fiq:   stmia r0, {r8-r12}^
                b .
ldm_faults_3rd: ldmia r1, {r1, r2, r3, r4}
                b .
ldm_faults_wb:  ldmia r1!, {r2, r3, r4}
                b .
ldmda_pc_first: ldmda r1, {r2, pc}

swp_:           swp r0, r2, [r1]
                b .
swpb_:          swpb r0, r2, [r1]
                b .

@ Code written by stores and run at once: r1 points at a RAM buffer. r6 gets
@ what the first version returned, r0 what the rewritten one returns.
smc_rewrite:    ldr r2, =0xE3A00001     @ mov r0, #1
                ldr r3, =0xE12FFF1E     @ bx lr
                str r2, [r1]
                str r3, [r1, #4]
                blx r1
                mov r6, r0
                ldr r2, =0xE3A00002     @ mov r0, #2
                str r2, [r1]
                blx r1
                b .
@ Each in one cache line, so that with cacheable code nothing between the
@ accesses is translated.
                .balign 32
tlb_stale:      ldr r0, [r1]            @ r6: the RAM section's table entry
                str r5, [r6]            @ removed (r5 = 0), no flush yet
                ldr r4, [r1]            @ the TLB still maps it
                mcr p15, 0, r0, c8, c7, 0
                ldr r7, [r1]            @ now it faults
                b .
                .balign 32
dacr_between:   str r0, [r1]
                mcr p15, 0, r2, c3, c0, 0
                str r3, [r1]
                b .
                .ltorg
