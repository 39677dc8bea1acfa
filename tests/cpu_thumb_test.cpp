// The Thumb step, run on the guest machine (tests/guest/cpu_thumb.S).
#include "machine.h"

#include <gtest/gtest.h>

namespace {

// A Thumb label's address without the Thumb bit.
uint32_t at(const GuestMachine& m, const char* label)
{
    // Clearing bit 0 gives the halfword's real address, so a test can add offsets to it or take it
    // modulo 4.
    return m.sym(label) & ~1u;
}

}  // namespace

// In Thumb state the PC reads as the instruction's address plus 4, and these forms also clear its
// low two bits. A label at 0x102 gives 0x106, rounded to 0x104; one at 0x100 gives 0x104 as well.
// Each form except the load is tried at both alignments.
TEST(CpuThumb, PcRelativeFormsRoundTheirBase)
{
    GuestMachine m("cpu_thumb");
    for (const char* label : {"bx_pc_aligned", "bx_pc_unaligned"}) {
        m.runFrom(label);
        // The rounded PC has bit 0 clear, so BX PC switches to ARM state.
        EXPECT_FALSE(m.cpu->T) << label;
        EXPECT_EQ(m.reg(15), ((at(m, label) + 4) & ~3u)) << label;
    }

    m.runFrom("ldr_pc_unaligned");
    // Guards the test itself: only a label at 2 modulo 4 makes the rounding visible in the load
    // below.
    EXPECT_EQ(at(m, "ldr_pc_unaligned") % 4, 2u);
    EXPECT_EQ(m.reg(0), m.read32(((at(m, "ldr_pc_unaligned") + 4) & ~3u) + 4));

    for (const char* label : {"add_pc_aligned", "add_pc_unaligned"}) {
        m.runFrom(label);
        EXPECT_EQ(m.reg(0), ((at(m, label) + 4) & ~3u) + 8) << label;
    }
}

TEST(CpuThumb, HighRegisterOperations)
{
    // startAt and step execute one instruction, so no code has to exist at the branch targets. The
    // raw regs[15] is compared without the Thumb bit that reg(15) adds.
    GuestMachine m("cpu_thumb");
    m.setReg(1, 0x2000);
    m.startAt("mov_pc_r1");
    m.step();
    EXPECT_TRUE(m.cpu->T);
    EXPECT_EQ(m.cpu->regs[15], 0x2000u);

    m.setReg(1, 0x100);
    m.startAt("add_pc_hi");
    m.step();
    EXPECT_TRUE(m.cpu->T);
    EXPECT_EQ(m.cpu->regs[15], at(m, "add_pc_hi") + 4 + 0x100);

    // 0xFFFFFFFF + 1 wraps to 0, which would set Z and C in a flag-setting ADD. Starting with all
    // flags clear makes a stray update show.
    m.setReg(9, 0xFFFFFFFF);
    m.setReg(1, 1);
    m.setFlags("");
    m.runFrom("add_hi");
    EXPECT_EQ(m.reg(9), 0u);
    EXPECT_EQ(m.flags(), "");  // no flags from the high-register ADD

    m.runFrom("mov_hi_from_pc");
    // A high-register MOV reads the PC as address plus 4 without the rounding of the PC-relative
    // forms.
    EXPECT_EQ(m.reg(10), at(m, "mov_hi_from_pc") + 4);

    m.setReg(9, 5);
    m.setReg(1, 5);
    m.runFrom("cmp_hi");
    // 5 - 5 is zero, hence Z, and C is set because an ARM compare sets it when there is no borrow.
    EXPECT_EQ(m.flags(), "ZC");
}

TEST(CpuThumb, BlockTransfersAndStack)
{
    GuestMachine m("cpu_thumb");
    const uint32_t ram = m.cfg.ramBase;
    m.write32(ram + 0x100, 0xAAAA);
    m.write32(ram + 0x104, 0xBBBB);

    m.setReg(0, ram + 0x100);
    m.runFrom("ldmia_base_in_list");
    EXPECT_EQ(m.reg(0), 0xAAAAu);  // as loaded: no write-back
    EXPECT_EQ(m.reg(1), 0xBBBBu);

    m.setReg(0, ram + 0x100);
    m.runFrom("ldmia_wb");
    // Without the base in the list, write-back adds 4 for each of the two words loaded: 0x100
    // becomes 0x108.
    EXPECT_EQ(m.reg(0), ram + 0x108);
    EXPECT_EQ(m.reg(2), 0xBBBBu);

    m.setReg(0, ram + 0x200);
    m.setReg(1, 0x1111);
    m.runFrom("stmia_base_in_list");
    EXPECT_EQ(m.reg(0), ram + 0x200);  // the base stays
    EXPECT_EQ(m.read32(ram + 0x200), ram + 0x200);
    EXPECT_EQ(m.read32(ram + 0x204), 0x1111u);

    m.write32(ram + 0x300, 0x3000);
    m.setReg(13, ram + 0x300);
    m.startAt("pop_pc");
    m.step();
    EXPECT_FALSE(m.cpu->T);  // bit 0 clear: ARM state
    EXPECT_EQ(m.cpu->regs[15], 0x3000u);
    EXPECT_EQ(m.reg(13), ram + 0x304);

    m.setReg(13, ram + 0x400);
    m.setReg(0, 0xA0);
    m.setReg(1, 0xA1);
    m.setReg(14, 0xEE);
    m.runFrom("push_lr");
    // Three words go down from 0x400 to 0x3F4. The lowest register takes the lowest address, so r0
    // lies at 0x3F4 and r14 at 0x3FC.
    EXPECT_EQ(m.reg(13), ram + 0x400 - 12);
    EXPECT_EQ(m.read32(ram + 0x400 - 12), 0xA0u);
    EXPECT_EQ(m.read32(ram + 0x400 - 4), 0xEEu);
}

TEST(CpuThumb, ShiftsAndAluOperations)
{
    GuestMachine m("cpu_thumb");
    m.setReg(1, 0x80000001);
    // An immediate of 0 in LSR encodes a shift by 32: the result is 0 and C takes the old bit 31,
    // which is set in 0x80000001.
    m.runFrom("lsrs_0");
    EXPECT_EQ(m.reg(0), 0u);
    EXPECT_EQ(m.flags(), "ZC");

    GuestMachine a("cpu_thumb");
    const uint32_t in[] = {0xFFFFFFFF, 1, 5, 3, 0x80000001, 0x100, 6, 7};
    for (unsigned r = 0; r < 8; r++)
        a.setReg(r, in[r]);
    // The carry going in matters: without it ADCS would give 0 instead of 1. The addition carries
    // out again, and SBCS depends on that; with C clear it would give 1.
    a.setFlags("C");
    a.runFrom("alu_ops");
    EXPECT_EQ(a.reg(0), 1u);           // ADCS 0xFFFFFFFF + 1 + C
    EXPECT_EQ(a.reg(2), 2u);           // SBCS 5 - 3 - !C (C from ADCS)
    EXPECT_EQ(a.reg(4), 0x80000001u);  // RORS by a low byte of 0: unchanged
    EXPECT_EQ(a.reg(6), 42u);          // MULS
    EXPECT_EQ(a.reg(1), 0xFFFFFFFFu);  // NEGS 1
    // These are the flags of NEGS: 0 - 1 is negative and borrows, so N is set and C is clear.
    EXPECT_EQ(a.flags(), "N");
}

TEST(CpuThumb, LongBranchPairs)
{
    GuestMachine m("cpu_thumb");
    m.runFrom("bl_pair");
    EXPECT_EQ(m.reg(15), (at(m, "bl_pair") + 4) | 1);
    // The return address follows both halfwords of the pair. Its bit 0 is set so that a BX to r14
    // comes back in Thumb state.
    EXPECT_EQ(m.reg(14), (at(m, "bl_pair") + 4) | 1);
    EXPECT_TRUE(m.cpu->T);

    m.runFrom("blx_pair");
    EXPECT_FALSE(m.cpu->T);
    EXPECT_EQ(m.reg(15), m.sym("arm_target"));
    EXPECT_EQ(m.reg(14), (at(m, "blx_pair") + 4) | 1);

    // A lone suffix branches relative to whatever r14 holds.
    m.setReg(14, 0x4001);
    m.startAt("lone_suffix");
    m.step();
    EXPECT_EQ(m.cpu->regs[15], 0x4002u);  // 0x4001 + 0 * 2 + 2, bit 0 dropped
    // A suffix alone is one halfword, so the return address is 2 bytes on, not 4.
    EXPECT_EQ(m.reg(14), (at(m, "lone_suffix") + 2) | 1);
}

TEST(CpuThumb, BlxRegisterForms)
{
    // BLX r14 branches to the old r14 and leaves the return address in r14.
    GuestMachine m("cpu_thumb");
    // Bit 0 of the target register selects the state. The ARM label has it clear, so the CPU must
    // leave Thumb state.
    m.setReg(14, m.sym("arm_target"));
    m.runFrom("blx_r14");
    EXPECT_FALSE(m.cpu->T);
    EXPECT_EQ(m.reg(15), m.sym("arm_target"));
    EXPECT_EQ(m.reg(14), (at(m, "blx_r14") + 2) | 1);

    m.setReg(1, m.sym("beq_back"));
    m.setFlags("Z");
    m.runFrom("blx_r1");
    EXPECT_TRUE(m.cpu->T);
    EXPECT_EQ(m.reg(15), at(m, "beq_back") | 1);  // the external PC carries the Thumb bit
    EXPECT_EQ(m.reg(14), (at(m, "blx_r1") + 2) | 1);
}

TEST(CpuThumb, UndefinedAndExceptionEntries)
{
    for (const char* label : {"undef_de", "undef_b1"}) {
        // A fresh machine for each label, because the exception leaves the CPU in UND mode and ARM
        // state.
        GuestMachine m("cpu_thumb");
        const std::string err = stderrOf([&] { m.runFrom(label); });
        // Fetches the Thumb halfword through an aligned word read: for a label at 0x102 the word
        // at 0x100 is shifted right by 16, for one at 0x100 by 0.
        const uint32_t t = m.read32(at(m, label) & ~3u) >> ((at(m, label) & 2) * 8) & 0xFFFF;
        char line[128];
        // The message shows the halfword packed into an ARM undefined instruction: its upper 12
        // bits go to bits 8 to 19 and its low 4 bits stay at the bottom. For example, 0xDE01
        // appears as 0xE7FDE0F1.
        snprintf(line, sizeof line, "Invalid instr 0x%08x seen at 0x%08x with CPSR 0x000000f3\n",
                 0xE7F000F0 | (t & 0xFF) | (t >> 4) << 8, at(m, label));
        EXPECT_EQ(err, line);
        EXPECT_EQ(m.reg(15), m.sym("vec_und"));
        EXPECT_EQ(m.cpu->M, ARM_SR_MODE_UND);
        EXPECT_FALSE(m.cpu->T);
        EXPECT_EQ(m.reg(14), at(m, label) + 2);
        // Register 17 is the status saved on entry and must equal the CPSR in the message.
        EXPECT_EQ(m.reg(17), 0xF3u);  // SVC, I, F, Thumb
    }

    GuestMachine s("cpu_thumb");
    s.runFrom("swi_12");
    EXPECT_EQ(s.reg(15), s.sym("vec_swi"));
    EXPECT_EQ(s.reg(14), at(s, "swi_12") + 2);

    GuestMachine b("cpu_thumb");
    b.runFrom("bkpt_");
    EXPECT_EQ(b.reg(15), b.sym("vec_pabt"));
    // BKPT enters through the prefetch abort vector, whose return address is the instruction plus
    // 4, unlike the plus 2 of SWI and undefined instructions.
    EXPECT_EQ(b.reg(14), at(b, "bkpt_") + 4);
}

TEST(CpuThumb, SemihostingSwiAB)
{
    GuestMachine m("cpu_thumb");
    // Stored little-endian, the bytes are 6F 6B 0A 00, so the word brings its own terminating
    // zero.
    m.write32(m.cfg.ramBase, 0x0A6B6F);  // "ok\n"
    m.setReg(0, 4);
    m.setReg(1, m.cfg.ramBase);
    EXPECT_EQ(stderrOf([&] { m.runFrom("swi_ab"); }), "ok\n");
    EXPECT_EQ(m.cpu->M, ARM_SR_MODE_SVC);
    // Execution goes on after the SWI instead of at the vector. The mode alone could not show
    // this, as a real SWI also ends in SVC.
    EXPECT_EQ(m.reg(15), (at(m, "swi_ab") + 2) | 1);
}
