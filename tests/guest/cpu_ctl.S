@ Status-register, branch, DSP, coprocessor and exception-generating
@ instruction snippets.
    .syntax unified
    .arch armv5te
    .arm
    .text

svc_to_usr:     msr cpsr_c, #0x10
                msr cpsr_c, #0x13           @ ignored in USR mode
                msr cpsr_f, #0xF0000000     @ flags still change
                b .
msr_spsr_f:     msr spsr_f, r0              @ replaces the whole SPSR
                b .
msr_mode0:      msr cpsr_c, #0x00
                b .
mrs_both:       mrs r0, cpsr
                mrs r1, spsr
                b .
msr_reg_flags:  msr cpsr_f, r0
                b .

bx_r0:          bx r0
blx_r14:        blx r14
blx_r0:         blx r0
bl_fwd:         bl 1f
                nop
1:              b .
blx_imm:        blx thumb_target
                .thumb
                .thumb_func
thumb_target:   b .
                .arm
                .balign 4

clz_:           clz r0, r1
                b .
qadd_:          qadd r0, r1, r2             @ r0 = sat(r1 + r2)
                b .
qsub_:          qsub r0, r1, r2             @ r0 = sat(r1 - r2)
                b .
qdadd_:         qdadd r0, r1, r2            @ r0 = sat(r1 + sat(2 * r2))
                b .
qdsub_:         qdsub r0, r1, r2
                b .
qadd_bad_sbz:   .word 0xE1020151            @ qadd r0, r1, r2 with bits 11-8 = 1
                b .
smulbb_:        smulbb r0, r1, r2
                b .
smultb_:        smultb r0, r1, r2
                b .
smulbt_:        smulbt r0, r1, r2
                b .
smlabb_:        smlabb r0, r1, r2, r3
                b .
smlawb_:        smlawb r0, r1, r2, r3
                b .
smulwt_:        smulwt r0, r1, r2
                b .
smlalbb_:       smlalbb r3, r4, r1, r2
                b .
smulbb_bad_sbz: .word 0xE1601182            @ smulbb r0, r2, r1 with bits 15-12 = 1
                b .

@ Coprocessor forms on coprocessor 3 and CP15.
cdp_:           cdp p3, 5, c1, c2, c3, 4
                b .
mcr_:           mcr p3, 2, r0, c4, c5, 6
                b .
mrc_:           mrc p3, 1, r1, c6, c7, 2
                b .
mcrr_:          mcrr p3, 9, r2, r3, c8
                b .
ldc_pre:        ldc p3, c9, [r4, #-16]!
                b .
stc_post:       stc p3, c10, [r5], #8
                b .
ldcl_unidx:     ldcl p3, c11, [r6], {7}
                b .
cdp2_:          cdp2 p3, 1, c1, c2, c3, 0
                b .
mrc_p15_id:     mrc p15, 0, r0, c0, c0, 0
                b .

swi_semihost:   swi 0x123456
                b .
swi_ab:         swi 0xAB                    @ an ordinary SWI in ARM state
pld_:           pld [r0, #4]
                b .
uncond_undef:   .word 0xF8000000
