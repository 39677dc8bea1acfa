// Status-register, branch, DSP, coprocessor and exception-generating
// instructions, run on the guest machine (tests/guest/cpu_ctl.S).
#include "machine.h"

#include <gtest/gtest.h>

// Runs labelled snippets of a guest program on a GuestMachine and checks the registers, flags,
// mode and standard error they leave behind. A test seeds registers, then either calls runFrom on
// a label or uses startAt and a single step when only the branch itself matters. Undefined
// instructions are recognised by the pc ending at vec_und. The coprocessor tests attach a recorder
// to slot 3 and open that slot in CPAR, because the CPU consults both before it calls out. Where
// one machine serves several checks, later ones build on the state left by earlier ones.
TEST(CpuStatusRegister, MsrInSvcAndUserMode)
{
    GuestMachine m("cpu_ctl");
    m.runFrom("svc_to_usr");
    EXPECT_EQ(m.cpu->M, ARM_SR_MODE_USR);
    EXPECT_EQ(m.flags(), "NZCV");

    GuestMachine s("cpu_ctl");
    s.cpu->SPSR = 0x000000D3;
    // The low byte differs from the 0xD3 seeded in SPSR, so the result shows how much was written:
    // a flags-only write would give 0x800000D3, a whole-word write 0x80000010.
    s.setReg(0, 0x80000010);
    s.runFrom("msr_spsr_f");
    EXPECT_EQ(s.reg(17), 0x80000010u);  // the control byte too

    s.setReg(0, 0xF8000000);
    s.runFrom("msr_reg_flags");
    EXPECT_EQ(s.flags(), "NZCVQ");
    s.runFrom("mrs_both");
    EXPECT_EQ(s.reg(0), 0xF80000D3u);
    EXPECT_EQ(s.reg(1), 0x80000010u);
}

TEST(CpuStatusRegisterDeathTest, InvalidModeStops)
{
    GuestMachine m("cpu_ctl");
    EXPECT_DEATH(m.runFrom("msr_mode0"), "Invalid mode passed to cpuPrvModeToBankedRegsPtr\\(\\)");
}

TEST(CpuBranch, InterworkingBranches)
{
    GuestMachine m("cpu_ctl");
    // r14 is both target and link here, so the target has to be read before the return address
    // overwrites it. Bit 0 of 0x3001 selects Thumb and is dropped from the pc.
    m.setReg(14, 0x3001);
    m.startAt("blx_r14");
    m.step();
    EXPECT_TRUE(m.cpu->T);
    EXPECT_EQ(m.cpu->regs[15], 0x3000u);  // the old r14
    EXPECT_EQ(m.reg(14), m.sym("blx_r14") + 4);

    m.setReg(0, 0xA0000000);
    m.startAt("blx_r0");
    m.step();
    EXPECT_FALSE(m.cpu->T);
    EXPECT_EQ(m.cpu->regs[15], 0xA0000000u);
    EXPECT_EQ(m.reg(14), m.sym("blx_r0") + 4);

    m.runFrom("bl_fwd");
    // The branch passes over one word: the link points at that word (+4) and the pc ends behind it
    // (+8).
    EXPECT_EQ(m.reg(15), m.sym("bl_fwd") + 8);
    EXPECT_EQ(m.reg(14), m.sym("bl_fwd") + 4);

    m.startAt("blx_imm");
    m.step();
    EXPECT_TRUE(m.cpu->T);
    // The ELF symbol of a Thumb function can carry the state in bit 0, while the pc holds the
    // plain address, hence the mask.
    EXPECT_EQ(m.cpu->regs[15], m.sym("thumb_target") & ~1u);
    EXPECT_EQ(m.reg(14), m.sym("blx_imm") + 4);
}

TEST(CpuBranchDeathTest, BxToMisalignedArmAddressStops)
{
    GuestMachine m("cpu_ctl");
    // Bit 0 is clear, which selects ARM state, but bit 1 is set, so the address is not a multiple
    // of four.
    m.setReg(0, 0x1002);
    EXPECT_DEATH(m.runFrom("bx_r0"), "Attempt to branch to non-word-aligned ARM address");
}

TEST(CpuDsp, CountLeadingZeros)
{
    // Zero has no set bit and counts as 32. For 0x00010000 the highest set bit is 16, which gives
    // 31 - 16 = 15.
    const uint32_t cases[][2] = {{0, 32}, {1, 31}, {0x80000000, 0}, {0x00010000, 15}};
    for (const auto& c : cases) {
        GuestMachine m("cpu_ctl");
        m.setReg(1, c[0]);
        m.runFrom("clz_");
        EXPECT_EQ(m.reg(0), c[1]) << std::hex << c[0];
    }
}

TEST(CpuDsp, SaturatingArithmeticAndQ)
{
    // r2 is the operand that QDADD and QDSUB double first, and either the doubling or the sum may
    // set Q. With r1 = 0xC0000000 and r2 = 0x40000000, the doubling saturates to 0x7FFFFFFF and
    // the sum is an in-range 0x3FFFFFFF, yet Q is set.
    const struct {
        const char* label;
        uint32_t r1, r2, r0;
        bool q;
    } cases[] = {
        {"qadd_", 0x7FFFFFFF, 1, 0x7FFFFFFF, true},
        {"qadd_", 0x80000000, 0xFFFFFFFF, 0x80000000, true},
        {"qadd_", 5, 0xFFFFFFFE, 3, false},
        {"qsub_", 0x80000000, 1, 0x80000000, true},
        {"qsub_", 0x7FFFFFFF, 1, 0x7FFFFFFE, false},
        {"qsub_", 0x7FFFFFFF, 0xFFFFFFFF, 0x7FFFFFFF, true},
        {"qdadd_", 0, 0x40000000, 0x7FFFFFFF, true},  // the doubling saturates
        {"qdadd_", 0xC0000000, 0x40000000, 0x3FFFFFFF, true},
        {"qdadd_", 1, 0x20000000, 0x40000001, false},
        {"qdsub_", 0, 0x40000000, 0x80000001, true},
        {"qdsub_", 0x80000000, 1, 0x80000000, true},
    };
    for (const auto& c : cases) {
        GuestMachine m("cpu_ctl");
        m.setReg(1, c.r1);
        m.setReg(2, c.r2);
        m.runFrom(c.label);
        SCOPED_TRACE(testing::Message() << c.label << " 0x" << std::hex << c.r1 << ", 0x" << c.r2);
        EXPECT_EQ(m.reg(0), c.r0);
        // Comparing the whole string also proves that N, Z, C and V stay clear.
        EXPECT_EQ(m.flags(), c.q ? "Q" : "");
    }

    // Q is sticky: a saturation-free QADD leaves it set.
    GuestMachine m("cpu_ctl");
    m.setFlags("Q");
    m.setReg(1, 1);
    m.setReg(2, 1);
    m.runFrom("qadd_");
    EXPECT_EQ(m.flags(), "Q");
}

TEST(CpuDsp, HalfwordMultiplies)
{
    // The first letter of a bb, tb or bt suffix picks the half of r1, the second the half of r2.
    // An accumulate that overflows wraps and only sets Q: 0x40000000 + 0x40000000 gives
    // 0x80000000, not a saturated 0x7FFFFFFF.
    const struct {
        const char* label;
        uint32_t r1, r2, r3, r4;
        // hi is compared only for SMLAL; in the other rows it is a filler.
        uint32_t lo, hi;  // r0, or r3/r4 for SMLAL
        bool q;
    } cases[] = {
        {"smulbb_", 0x0005FFFE, 0x00070003, 0, 0, 0xFFFFFFFA, 0, false},  // -2 * 3
        {"smultb_", 0x0005FFFE, 0x00070003, 0, 0, 15, 0, false},          // top of Rm, bottom of Rs
        {"smulbt_", 0x0005FFFE, 0x00070003, 0, 0, 0xFFFFFFF2, 0, false},  // -2 * 7
        {"smulbb_", 0x8000, 0x8000, 0, 0, 0x40000000, 0, false},
        {"smlabb_", 0x8000, 0x8000, 0x40000000, 0, 0x80000000, 0, true},  // the addition overflows
        {"smlabb_", 2, 3, 10, 0, 16, 0, false},
        {"smlawb_", 0x00020000, 0x4000, 1, 0, 0x8001, 0, false},  // (0x20000 * 0x4000) >> 16 + 1
        {"smlawb_", 0x7FFFFFFF, 0x7FFF, 0x7FFFFFFF, 0, 0xBFFF7FFE, 0, true},  // 0x3FFF7FFF + 0x7FFFFFFF
        {"smulwt_", 0xFFFF0000, 0x00020000, 0, 0, 0xFFFFFFFE, 0, false},  // (-65536 * 2) >> 16
        {"smlalbb_", 0xFFFF, 2, 0xFFFFFFFF, 0, 0xFFFFFFFD, 0, false},     // -1 * 2 added to 0:0xFFFFFFFF
    };
    for (const auto& c : cases) {
        GuestMachine m("cpu_ctl");
        const uint32_t in[] = {c.r1, c.r2, c.r3, c.r4};
        // r3 is the accumulator of the 32-bit forms; for SMLAL, r3 and r4 are the 64-bit
        // accumulator and also receive the result.
        for (unsigned r = 0; r < 4; r++)
            m.setReg(r + 1, in[r]);
        m.runFrom(c.label);
        SCOPED_TRACE(c.label);
        // The label is a char pointer, so it is wrapped in a string to compare text rather than
        // addresses.
        if (std::string(c.label) == "smlalbb_") {
            EXPECT_EQ(m.reg(3), c.lo);
            EXPECT_EQ(m.reg(4), c.hi);
        } else {
            EXPECT_EQ(m.reg(0), c.lo);
        }
        EXPECT_EQ(m.flags(), c.q ? "Q" : "");
    }
}

TEST(CpuDsp, ReservedEncodingsAreUndefined)
{
    for (const char* label : {"qadd_bad_sbz", "smulbb_bad_sbz", "uncond_undef"}) {
        GuestMachine m("cpu_ctl");
        // The captured text is dropped; this keeps the CPU's invalid-instruction message out of
        // the test output.
        stderrOf([&] { m.runFrom(label); });
        EXPECT_EQ(m.reg(15), m.sym("vec_und")) << label;
    }
}

namespace {

// A coprocessor that records its calls and accepts what `accept` says.
struct RecordingCoproc {
    // Each call becomes one string, a name followed by decimal arguments, so a single comparison
    // checks the kind of call, every value and their order.
    std::vector<std::string> calls;
    bool accept = true;

    static RecordingCoproc* of(void* ud) { return static_cast<RecordingCoproc*>(ud); }
    static bool regXfer(ArmCpu* cpu, void* ud, bool two, bool read, uint8_t op1, uint8_t Rx, uint8_t CRn, uint8_t CRm,
                        uint8_t op2)
    {
        // The callback delivers the read value itself by writing Rx; the return value only says
        // whether the instruction was accepted.
        of(ud)->log("xfer", {two, read, op1, Rx, CRn, CRm, op2});
        if (read)
            cpuSetReg(cpu, Rx, 0xC0C0C0C0);
        return of(ud)->accept;
    }
    static bool dataProcessing(ArmCpu*, void* ud, bool two, uint8_t op1, uint8_t CRd, uint8_t CRn, uint8_t CRm,
                               uint8_t op2)
    {
        of(ud)->log("cdp", {two, op1, CRd, CRn, CRm, op2});
        return of(ud)->accept;
    }
    static bool memAccess(ArmCpu*, void* ud, bool two, bool N, bool store, uint8_t CRd, uint8_t addrReg,
                          uint32_t addBefore, uint32_t addAfter, uint8_t* option)
    {
        // The offsets are made signed so that a downward transfer logs -4 rather than 4294967292.
        // Of the option, only its presence is logged.
        of(ud)->log("mem", {two, N, store, CRd, addrReg, int32_t(addBefore), int32_t(addAfter), option != nullptr});
        return of(ud)->accept;
    }
    static bool twoReg(ArmCpu*, void* ud, bool read, uint8_t op, uint8_t Rd, uint8_t Rn, uint8_t CRm)
    {
        of(ud)->log("tworeg", {read, op, Rd, Rn, CRm});
        return of(ud)->accept;
    }
    // A 64-bit element type takes bools, bytes and signed offsets alike, and makes bytes print as
    // numbers instead of characters.
    void log(const char* what, std::initializer_list<int64_t> args)
    {
        std::string s = what;
        for (int64_t a : args)
            s += " " + std::to_string(a);
        calls.push_back(s);
    }
    // The object's own address is registered as user data, so it must stay alive and in place
    // while the CPU can still run coprocessor instructions.
    void attach(ArmCpu* cpu, uint8_t slot)
    {
        const ArmCoprocessor c{regXfer, dataProcessing, memAccess, twoReg, this};
        cpuCoprocessorRegister(cpu, slot, &c);
    }
};

}  // namespace

TEST(CpuCoprocessor, DispatchAndArguments)
{
    // The numbers follow the order in which each callback logs them. For "mem" the last three are
    // the offset before the access, the offset after it and the option flag: stc_post accesses at
    // the base (0) and then moves it by 2 words.
    const struct {
        const char* label;
        const char* call;
    } cases[] = {
        {"cdp_", "cdp 0 5 1 2 3 4"},
        {"mcr_", "xfer 0 0 2 0 4 5 6"},
        {"mrc_", "xfer 0 1 1 1 6 7 2"},
        {"mcrr_", "tworeg 0 9 2 3 8"},
        {"ldc_pre", "mem 0 0 0 9 4 -4 -4 0"},  // word counts, write-back
        {"stc_post", "mem 0 0 1 10 5 0 2 0"},
        {"ldcl_unidx", "mem 0 1 0 11 6 0 0 0"},
        {"cdp2_", "cdp 1 1 1 2 3 0"},
    };
    for (const auto& c : cases) {
        GuestMachine m("cpu_ctl");
        RecordingCoproc cp;
        cp.attach(m.cpu, 3);
        // This bit must match the slot used in attach; with it clear, the instruction is undefined
        // and nothing is recorded.
        cpuSetCPAR(m.cpu, 1 << 3);
        m.runFrom(c.label);
        SCOPED_TRACE(c.label);
        // An assertion that ends the test is needed, since calls[0] does not exist when nothing
        // was recorded.
        ASSERT_EQ(cp.calls.size(), 1u);
        EXPECT_EQ(cp.calls[0], c.call);
        EXPECT_EQ(m.reg(15), m.sym(c.label) + 4);  // accepted: no UND entry
        if (std::string(c.label) == "mrc_") {
            EXPECT_EQ(m.reg(1), 0xC0C0C0C0u);
        }
    }
}

TEST(CpuCoprocessor, CparGateAndRefusalsAreUndefined)
{
    // CPAR bit clear: the coprocessor is not even asked, also in SVC mode.
    GuestMachine m("cpu_ctl");
    RecordingCoproc cp;
    cp.attach(m.cpu, 3);
    const std::string err = stderrOf([&] { m.runFrom("mcr_"); });
    EXPECT_TRUE(cp.calls.empty());
    EXPECT_EQ(m.reg(15), m.sym("vec_und"));
    EXPECT_EQ(m.reg(14), m.sym("mcr_") + 4);
    char line[128];
    // The reported CPSR is the one from before exception entry: 0xD3 is SVC, although the CPU is
    // in UND mode afterwards.
    snprintf(line, sizeof line, "Invalid instr 0x%08x seen at 0x%08x with CPSR 0x000000d3\n", m.read32(m.sym("mcr_")),
             m.sym("mcr_"));
    EXPECT_EQ(err, line);

    // Allowed, but the coprocessor refuses.
    GuestMachine r("cpu_ctl");
    RecordingCoproc refusing;
    refusing.accept = false;
    refusing.attach(r.cpu, 3);
    cpuSetCPAR(r.cpu, 1 << 3);
    stderrOf([&] { r.runFrom("cdp_"); });
    // The recorded call tells a refusal from a closed CPAR gate, as both end at the same vector.
    EXPECT_EQ(refusing.calls.size(), 1u);
    EXPECT_EQ(r.reg(15), r.sym("vec_und"));

    // CP15 answers privileged code only, whatever CPAR says.
    GuestMachine p("cpu_ctl");
    // This opens coprocessors 0 to 13 and leaves bit 15 clear, yet the SVC read of the ID
    // succeeds.
    cpuSetCPAR(p.cpu, 0x3FFF);
    p.runFrom("mrc_p15_id");
    EXPECT_EQ(p.reg(0), p.cfg.cpuid);
    // Register 16 is the CPSR, and 0x10 is user mode.
    p.setReg(16, 0x10);
    stderrOf([&] { p.runFrom("mrc_p15_id"); });
    EXPECT_EQ(p.reg(15), p.sym("vec_und"));
    EXPECT_EQ(p.cpu->M, ARM_SR_MODE_UND);
}

TEST(CpuSwi, SemihostingWritesToStandardError)
{
    GuestMachine m("cpu_ctl");
    const uint32_t text = m.cfg.ramBase + 0x100;
    // Stored little-endian, the bytes are 68 69 21 00, so the word brings its own terminator.
    m.write32(text, 0x00216968);  // "hi!"
    m.setReg(0, 4);
    m.setReg(1, text);
    EXPECT_EQ(stderrOf([&] { m.runFrom("swi_semihost"); }), "hi!");
    EXPECT_EQ(m.cpu->M, ARM_SR_MODE_SVC);
    // A real SWI exception would also end in SVC mode, so it is the pc that shows none was taken.
    EXPECT_EQ(m.reg(15), m.sym("swi_semihost") + 4);  // no exception

    m.setReg(0, 3);
    m.setReg(1, text + 1);
    EXPECT_EQ(stderrOf([&] { m.runFrom("swi_semihost"); }), "i");
    m.setReg(0, 0x132);
    EXPECT_EQ(stderrOf([&] { m.runFrom("swi_semihost"); }), "debug break requested\n");
    m.setReg(0, 5);
    EXPECT_EQ(stderrOf([&] { m.runFrom("swi_semihost"); }), "");

    // A string running into a faulting read ends with the fault's line and
    // no abort.
    const uint32_t ramEnd = m.cfg.ramBase + m.cfg.ramSize;
    m.write32(ramEnd - 4, 0x6B6F0000);  // "ok" in the last two bytes
    // Section 0 keeps the guest code reachable once translation is on. RAM ends at 0xA0100000,
    // where the section mapped next ends too, so the byte after "ok" faults.
    m.mapSection(0, 3);
    m.mapSection(m.cfg.ramBase, 3);
    // Two bits of 01 per domain make all sixteen domains clients, so the section permissions are
    // checked.
    m.mmuOn(0x55555555);
    m.setReg(0, 4);
    m.setReg(1, ramEnd - 2);
    EXPECT_EQ(stderrOf([&] { m.runFrom("swi_semihost"); }), "okR of 1 bytes to 0xa0100000 failed!\n");
    EXPECT_EQ(m.cpu->M, ARM_SR_MODE_SVC);
}

TEST(CpuSwi, OrdinarySwiAndPld)
{
    GuestMachine m("cpu_ctl");
    m.runFrom("swi_ab");
    EXPECT_EQ(m.reg(15), m.sym("vec_swi"));
    EXPECT_EQ(m.reg(14), m.sym("swi_ab") + 4);

    m.setReg(16, 0xD3);
    m.setReg(0, 0x50000000);  // PLD of an address no region serves: nothing happens
    m.runFrom("pld_");
    EXPECT_EQ(m.reg(15), m.sym("pld_") + 4);
}
