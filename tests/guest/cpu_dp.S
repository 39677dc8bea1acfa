@ Data-processing and multiply snippets. The tests set the input registers
@ and flags, start at a label and read the results where the guest parks.
    .syntax unified
    .arm
    .text

@ The barrel shifter: r0 = r1 shifted (by #imm or by r2), flags from MOVS.
movs_lsl1:      movs r0, r1, lsl #1
                b .
movs_lsl31:     movs r0, r1, lsl #31
                b .
movs_lsr0:      .word 0xE1B00021            @ movs r0, r1, lsr #0 (LSR #32)
                b .
movs_lsr1:      movs r0, r1, lsr #1
                b .
movs_asr0:      .word 0xE1B00041            @ movs r0, r1, asr #0 (ASR #32)
                b .
movs_asr31:     movs r0, r1, asr #31
                b .
movs_rrx:       movs r0, r1, rrx            @ ror #0
                b .
movs_ror4:      movs r0, r1, ror #4
                b .
movs_lsl_reg:   movs r0, r1, lsl r2
                b .
movs_lsr_reg:   movs r0, r1, lsr r2
                b .
movs_asr_reg:   movs r0, r1, asr r2
                b .
movs_ror_reg:   movs r0, r1, ror r2
                b .
movs_imm_rot0:  movs r0, #0xFF
                b .
movs_imm_rot:   movs r0, #0xF000000F
                b .

@ Every opcode with S on r1 and r2 (r0 = result; compares write nothing).
ands_:  ands r0, r1, r2
        b .
eors_:  eors r0, r1, r2
        b .
subs_:  subs r0, r1, r2
        b .
rsbs_:  rsbs r0, r1, r2
        b .
adds_:  adds r0, r1, r2
        b .
adcs_:  adcs r0, r1, r2
        b .
sbcs_:  sbcs r0, r1, r2
        b .
rscs_:  rscs r0, r1, r2
        b .
tst_:   tst r1, r2
        b .
teq_:   teq r1, r2
        b .
cmp_:   cmp r1, r2
        b .
cmn_:   cmn r1, r2
        b .
orrs_:  orrs r0, r1, r2
        b .
movs_:  movs r0, r2
        b .
bics_:  bics r0, r1, r2
        b .
mvns_:  mvns r0, r2
        b .
@ The logical ops take C from the shifter: here a shift that carries out.
ands_carry: ands r0, r1, r2, lsr #1
        b .
@ Without S the flags stay.
add_noflags: add r0, r1, r2
        b .

@ r15 as an operand reads as the instruction's address + 8, also with a
@ register-specified shift; as a shift amount it is read as held.
add_pc:         add r0, pc, #0
                b .
mov_pc_lsl_reg: .word 0xE1A0021F            @ mov r0, pc, lsl r2
                b .
mov_ror_by_pc:  .word 0xE1A00F71            @ mov r0, r1, ror pc
                b .

@ Writing r15 from data processing.
mov_pc_r0:      mov pc, r0
subs_pc_lr:     msr spsr_fsxc, r1
                subs pc, lr, #4
movs_pc_r0:     movs pc, r0

@ Condition codes: r0 = 1 when the condition passed.
cond_table:
    .irp cc, eq, ne, cs, cc, mi, pl, vs, vc, hi, ls, ge, lt, gt, le
cond_\cc:   mov r0, #0
            mov\cc r0, #1
            b .
    .endr

@ Multiplies: operands r1 (Rm), r2 (Rs), accumulators r3/r4.
mul_:       mul r0, r1, r2
            b .
muls_:      muls r0, r1, r2
            b .
mla_:       mla r0, r1, r2, r3
            b .
mul_bad_sbz: .word 0xE0001291               @ mul r0, r1, r2 with bits 15-12 = 1
            b .
umulls_:    umulls r3, r4, r1, r2
            b .
umlals_:    umlals r3, r4, r1, r2
            b .
smulls_:    smulls r3, r4, r1, r2
            b .
smlals_:    smlals r3, r4, r1, r2
            b .
mul_undef:  .word 0xE0400291                @ bits 23-20 = 4: undefined
            b .
