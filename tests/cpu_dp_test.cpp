// Data processing, the shifter, conditions and multiplies, run as guest
// code (tests/guest/cpu_dp.S) on the real CPU.
#include "machine.h"

#include <gtest/gtest.h>

namespace {

// One row of a single-instruction test. The guest label picks the instruction, r1 and r2 are its
// inputs, and r0 and the flags are compared afterwards. The flag strings list the set flags in N Z
// C V Q order, and since flagsOut is compared whole, a flag that should survive must be listed in
// both strings.
struct DpCase {
    const char* label;
    uint32_t r1, r2;
    const char* flagsIn;
    uint32_t r0;
    const char* flagsOut;
};

// Builds a new machine for every row, so registers, flags and mode left by one row cannot reach
// the next.
void runDpCases(const std::vector<DpCase>& cases)
{
    for (const DpCase& c : cases) {
        GuestMachine m("cpu_dp");
        // A marker for instructions without a result: the TST, TEQ, CMP and CMN rows expect
        // 0x55555555 back, which fails if one of them writes r0.
        m.setReg(0, 0x55555555);
        m.setReg(1, c.r1);
        m.setReg(2, c.r2);
        m.setFlags(c.flagsIn);
        m.runFrom(c.label);
        SCOPED_TRACE(testing::Message() << c.label << " r1=0x" << std::hex << c.r1 << " r2=0x" << c.r2 << " in "
                                        << c.flagsIn);
        EXPECT_EQ(m.reg(0), c.r0);
        EXPECT_EQ(m.flags(), c.flagsOut);
    }
}

}  // namespace

TEST(CpuShifter, ImmediateAndRegisterShiftsWithCarryOut)
{
    // C is the last bit shifted out. ROR #4 of 0x1F moves the low 0xF to the top, giving
    // 0xF0000001, and bit 3 goes to C. LSL by 32 still puts bit 0 in C, while LSL by 33 clears it.
    runDpCases({
        {"movs_lsl1", 0x80000001, 0, "", 2, "C"},
        {"movs_lsl31", 3, 0, "", 0x80000000, "NC"},
        {"movs_lsr0", 0x80000000, 0, "", 0, "ZC"},  // LSR #32
        {"movs_lsr0", 0x7FFFFFFF, 0, "C", 0, "Z"},
        {"movs_lsr1", 3, 0, "", 1, "C"},
        {"movs_asr0", 0x80000000, 0, "", 0xFFFFFFFF, "NC"},  // ASR #32
        {"movs_asr0", 0x7FFFFFFF, 0, "C", 0, "Z"},
        {"movs_asr31", 0x80000000, 0, "C", 0xFFFFFFFF, "N"},
        {"movs_rrx", 1, 0, "C", 0x80000000, "NC"},
        {"movs_rrx", 2, 0, "", 1, ""},
        {"movs_ror4", 0x1F, 0, "", 0xF0000001, "NC"},
        {"movs_lsl_reg", 1, 32, "", 0, "ZC"},
        {"movs_lsl_reg", 1, 33, "C", 0, "Z"},
        {"movs_lsl_reg", 0x80000001, 0x100, "C", 0x80000001, "NC"},  // low byte 0: C kept
        {"movs_lsl_reg", 0x80000001, 0x100, "", 0x80000001, "N"},
        {"movs_lsl_reg", 2, 31, "", 0, "ZC"},
        {"movs_lsr_reg", 0x80000000, 32, "", 0, "ZC"},
        {"movs_lsr_reg", 0x80000000, 33, "C", 0, "Z"},
        {"movs_lsr_reg", 0x80000000, 31, "", 1, ""},
        {"movs_asr_reg", 0x80000000, 32, "", 0xFFFFFFFF, "NC"},
        {"movs_asr_reg", 0x80000000, 200, "", 0xFFFFFFFF, "NC"},
        {"movs_asr_reg", 0x40000000, 40, "C", 0, "Z"},
        {"movs_ror_reg", 0x80000001, 32, "", 0x80000001, "NC"},  // ROR by 32: C = bit 31
        {"movs_ror_reg", 0x18, 36, "", 0x80000001, "NC"},        // 36 mod 32 = 4
        {"movs_ror_reg", 0x18, 0, "C", 0x18, "C"},
        {"movs_imm_rot0", 0, 0, "C", 0xFF, "C"},  // unrotated immediate keeps C
        {"movs_imm_rot0", 0, 0, "", 0xFF, ""},
        {"movs_imm_rot", 0, 0, "", 0xF000000F, "NC"},
    });
}

TEST(CpuDataProcessing, FlagRulesOfEveryOpcode)
{
    // C after a subtraction means no borrow: 1 - 1 sets it, 0 - 1 clears it. With C clear, SBC
    // takes one more away, so 0x80000000 - 0 gives 0x7FFFFFFF and sets V. Logical operations leave
    // V as it was.
    runDpCases({
        {"ands_", 0xF0F0F0F0, 0x0F0F0F0F, "CV", 0, "ZCV"},
        {"eors_", 0xFFFFFFFF, 0x7FFFFFFF, "", 0x80000000, "N"},
        {"subs_", 1, 1, "", 0, "ZC"},
        {"subs_", 0, 1, "C", 0xFFFFFFFF, "N"},
        {"subs_", 0x80000000, 1, "", 0x7FFFFFFF, "CV"},
        {"rsbs_", 1, 0, "", 0xFFFFFFFF, "N"},
        {"rsbs_", 1, 0x80000000, "", 0x7FFFFFFF, "CV"},
        {"adds_", 0xFFFFFFFF, 1, "", 0, "ZC"},
        {"adds_", 0x7FFFFFFF, 1, "", 0x80000000, "NV"},
        {"adcs_", 0x80000000, 0, "", 0x80000000, "N"},
        {"adcs_", 0x7FFFFFFF, 0, "C", 0x80000000, "NV"},
        {"adcs_", 0xFFFFFFFF, 0, "C", 0, "ZC"},
        {"sbcs_", 5, 3, "", 1, "C"},
        {"sbcs_", 0, 0, "", 0xFFFFFFFF, "N"},
        {"sbcs_", 0x80000000, 0, "", 0x7FFFFFFF, "CV"},
        {"rscs_", 3, 5, "C", 2, "C"},
        {"rscs_", 3, 3, "", 0xFFFFFFFF, "N"},
        {"tst_", 1, 2, "C", 0x55555555, "ZC"},
        {"teq_", 5, 5, "V", 0x55555555, "ZV"},
        {"teq_", 0x80000000, 0, "", 0x55555555, "N"},
        {"cmp_", 3, 5, "", 0x55555555, "N"},
        {"cmp_", 5, 3, "", 0x55555555, "C"},
        {"cmp_", 0x80000000, 1, "", 0x55555555, "CV"},
        {"cmn_", 0xFFFFFFFF, 1, "", 0x55555555, "ZC"},
        {"cmn_", 0x7FFFFFFF, 1, "", 0x55555555, "NV"},
        {"orrs_", 0, 0, "V", 0, "ZV"},
        {"movs_", 0, 0x80000000, "C", 0x80000000, "NC"},
        {"bics_", 0xFF, 0x0F, "NZ", 0xF0, ""},
        {"mvns_", 0, 0, "", 0xFFFFFFFF, "N"},
        {"ands_carry", 0xFF, 1, "", 0, "ZC"},
        {"add_noflags", 1, 2, "NZCVQ", 3, "NZCVQ"},
    });
}

TEST(CpuDataProcessing, ConditionCodes)
{
    // For each flag setting, which of EQ NE CS CC MI PL VS VC HI LS GE LT GT LE pass.
    const struct {
        const char* flags;
        // One character per entry of conds, '1' where the condition passes. With "C" alone HI
        // (index 8) is 1; with "ZC" it is 0 and LS is 1, as HI needs C set and Z clear.
        const char* pass;
    } rows[] = {
        {"", "01010101011010"},  {"Z", "10010101011001"},  {"C", "01100101101010"},
        {"N", "01011001010101"}, {"NV", "01011010011010"}, {"ZC", "10100101011001"},
    };
    // The order must match the columns of pass, and each name completes a guest label such as
    // cond_eq.
    const char* conds[] = {"eq", "ne", "cs", "cc", "mi", "pl", "vs", "vc", "hi", "ls", "ge", "lt", "gt", "le"};
    for (const auto& row : rows) {
        for (unsigned i = 0; i < 14; i++) {
            GuestMachine m("cpu_dp");
            m.setFlags(row.flags);
            m.runFrom(std::string("cond_") + conds[i]);
            EXPECT_EQ(m.reg(0), uint32_t(row.pass[i] - '0')) << conds[i] << " with flags '" << row.flags << "'";
        }
    }
}

TEST(CpuDataProcessing, PcAsOperandReadsAddressPlus8)
{
    GuestMachine m("cpu_dp");
    m.runFrom("add_pc");
    EXPECT_EQ(m.reg(0), m.sym("add_pc") + 8);

    // Also with a register-specified shift (the architecture would give + 12).
    m.setReg(2, 0);
    // r2 is 0, so the shift leaves the PC value unchanged and r0 shows exactly what was read.
    m.runFrom("mov_pc_lsl_reg");
    EXPECT_EQ(m.reg(0), m.sym("mov_pc_lsl_reg") + 8);

    // As the shift amount r15 is read as held: the address + 4.
    m.setReg(1, 1);
    m.runFrom("mov_ror_by_pc");
    const unsigned amount = (m.sym("mov_ror_by_pc") + 4) & 31;
    // Rotating 1 right by n leaves bit 32 - n set: n = 4 gives 1 << 28. For n = 0 the C++ shift
    // would be by 32, which is undefined, so that case is separate.
    EXPECT_EQ(m.reg(0), amount ? 1u << (32 - amount) : 1u);
}

TEST(CpuDataProcessing, WritingPcInterworksAndMovsPcReturns)
{
    GuestMachine m("cpu_dp");
    // Bit 0 selects Thumb and is not kept in the held PC, hence 0x2000 below.
    m.setReg(0, 0x2001);
    m.startAt("mov_pc_r0");
    m.step();
    EXPECT_TRUE(m.cpu->T);
    EXPECT_EQ(m.cpu->regs[15], 0x2000u);

    // SUBS pc, lr, #4 in IRQ mode: CPSR from SPSR_irq, T included, and the
    // PC exactly lr - 4.
    GuestMachine irq("cpu_dp");
    // Sets CPSR to IRQ mode with both interrupt masks on. It comes before the write to r14 because
    // that register is banked by mode.
    irq.setReg(16, 0xD2);
    irq.setReg(14, 0x2004);
    irq.setReg(1, 0x60000030);  // Z, C, Thumb, USR
    irq.startAt("subs_pc_lr");
    irq.step(2);
    EXPECT_EQ(irq.reg(16), 0x60000030u);
    EXPECT_EQ(irq.cpu->regs[15], 0x2000u);
}

TEST(CpuDataProcessing, MisalignedArmPcFromMovsFetchesSafely)
{
    // MOVS pc does not round: an ARM PC two bytes short of the end of RAM
    // fetches the last whole word, never past the end of the buffer.
    GuestMachine m("cpu_dp");
    const uint32_t ramEnd = m.cfg.ramBase + m.cfg.ramSize;
    m.write32(ramEnd - 4, 0xE7F000F0);  // permanently undefined
    // Two bytes short of the end, so only rounding the fetch address down to ramEnd - 4 finds the
    // word just written.
    m.setReg(0, ramEnd - 2);
    m.startAt("movs_pc_r0");
    // MOVS pc copies SPSR to CPSR. T is clear here, so the next fetch stays an ARM one.
    m.cpu->SPSR = 0x13;  // SVC, ARM
    testing::internal::CaptureStderr();
    // The first step is the jump, the second fetches and runs the undefined word.
    m.step(2);
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("Invalid instr 0xe7f000f0"), std::string::npos) << err;
    EXPECT_EQ(m.cpu->M, ARM_SR_MODE_UND);
}

TEST(CpuMultiply, ShortAndLongForms)
{
    const struct {
        const char* label;
        // r3 and r4 also hold the accumulator: MLA gives 3 * 4 + 5 = 17, and SMLAL gives -2 * 3 +
        // 6 = 0. The 9s in a UMULL row show that the old values are overwritten, not added.
        uint32_t in[4];  // r1 to r4
        const char* flagsIn;
        // r0 for the short forms; r3, the low word, for the long ones.
        unsigned resultReg;
        uint32_t lo, hi;  // hi is r4 for the long forms
        const char* flagsOut;
    } cases[] = {
        {"mul_", {0x10000, 0x10001, 0, 0}, "", 0, 0x00010000, 0, ""},
        {"muls_", {0, 7, 0, 0}, "CV", 0, 0, 0, "ZCV"},
        {"muls_", {0xFFFFFFFF, 1, 0, 0}, "", 0, 0xFFFFFFFF, 0, "N"},
        {"mla_", {3, 4, 5, 0}, "", 0, 17, 0, ""},
        {"umulls_", {0, 5, 9, 9}, "", 3, 0, 0, "Z"},
        {"umulls_", {0xFFFFFFFF, 0xFFFFFFFF, 0, 0}, "CV", 3, 0x00000001, 0xFFFFFFFE, "NCV"},
        {"umlals_", {0xFFFFFFFF, 0xFFFFFFFF, 1, 0}, "", 3, 0x00000002, 0xFFFFFFFE, "N"},
        {"smulls_", {0xFFFFFFFE, 3, 0, 0}, "", 3, 0xFFFFFFFA, 0xFFFFFFFF, "N"},
        {"smulls_", {0x80000000, 0x80000000, 0, 0}, "", 3, 0, 0x40000000, ""},
        {"smlals_", {0xFFFFFFFE, 3, 6, 0}, "", 3, 0, 0, "Z"},
    };
    for (const auto& c : cases) {
        GuestMachine m("cpu_dp");
        for (unsigned r = 1; r <= 4; r++)
            m.setReg(r, c.in[r - 1]);
        m.setFlags(c.flagsIn);
        m.runFrom(c.label);
        SCOPED_TRACE(c.label);
        EXPECT_EQ(m.reg(c.resultReg), c.lo);
        // Short forms have no high word, so their hi is not checked.
        if (c.resultReg == 3) {
            EXPECT_EQ(m.reg(4), c.hi);
        }
        // N and Z of a long form cover all 64 bits: 0x40000000_00000000 leaves Z clear although
        // its low word is 0. C and V keep their input values.
        EXPECT_EQ(m.flags(), c.flagsOut);
    }
}

TEST(CpuMultiply, ReservedEncodingsAreUndefined)
{
    for (const char* label : {"mul_bad_sbz", "mul_undef"}) {
        GuestMachine m("cpu_dp");
        testing::internal::CaptureStderr();
        m.runFrom(label);
        const std::string err = testing::internal::GetCapturedStderr();
        EXPECT_EQ(m.reg(15), m.sym("vec_und")) << label;
        EXPECT_EQ(m.cpu->M, ARM_SR_MODE_UND);
        // The link register of undefined mode holds the address after the faulting ARM
        // instruction.
        EXPECT_EQ(m.reg(14), m.sym(label) + 4);
        EXPECT_NE(err.find("Invalid instr"), std::string::npos) << err;
    }
}
