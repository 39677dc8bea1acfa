// CPU state: modes and banks, interrupts, exception entry and the external
// accessors, run on the guest machine (tests/guest/cpu_state.S).
#include "cp15.h"
#include "machine.h"

#include <gtest/gtest.h>

namespace {

constexpr uint32_t SVC = ARM_SR_MODE_SVC, IRQ = ARM_SR_MODE_IRQ, FIQ = ARM_SR_MODE_FIQ, USR = ARM_SR_MODE_USR;

}  // namespace

TEST(CpuState, ResetState)
{
    GuestMachine m("cpu_state");
    EXPECT_EQ(m.reg(16), 0xD3u);  // SVC, I and F set, ARM state
    EXPECT_EQ(m.cpu->regs[15], 0u);
    EXPECT_EQ(m.cpu->vectorBase, 0u);
    EXPECT_EQ(m.cpu->CPAR, 0u);
    EXPECT_EQ(m.cpu->pid, 0u);
    EXPECT_EQ(m.cpu->coproc[15].regXfer != nullptr, true);  // CP15 registered itself
}

TEST(CpuState, SysToUsrSharesTheBankAndDropsPrivilege)
{
    GuestMachine m("cpu_state");
    m.setReg(16, 0xDF);  // SYS
    m.setReg(13, 0x1313);
    m.setReg(14, 0x1414);
    m.runFrom("sys_to_usr");
    EXPECT_EQ(m.cpu->M, USR);  // the MSR back to SVC was ignored
    EXPECT_EQ(m.reg(13), 0x1313u);
    EXPECT_EQ(m.reg(14), 0x1414u);
}

TEST(CpuState, FiqHasItsOwnR8ToR14)
{
    GuestMachine m("cpu_state");
    for (unsigned r = 8; r <= 14; r++)
        m.setReg(r, r);
    m.cpu->SPSR = 0x5A5A;
    m.runFrom("fiq_clobber");
    EXPECT_EQ(m.cpu->M, SVC);
    for (unsigned r = 8; r <= 14; r++)
        EXPECT_EQ(m.reg(r), r) << "r" << r;
    EXPECT_EQ(m.reg(17), 0x5A5Au);

    m.runFrom("to_fiq");
    for (unsigned r = 8; r <= 14; r++)
        EXPECT_EQ(m.reg(r), r * 16) << "r" << r << "_fiq";
}

TEST(CpuInterrupts, IrqEntryLeavesFClear)
{
    GuestMachine m("cpu_state");
    m.setReg(16, 0x13);  // SVC, I and F clear
    m.startAt("idle");
    cpuIrq(m.cpu, false, true);
    m.run();
    EXPECT_EQ(m.reg(15), m.sym("vec_irq"));
    EXPECT_EQ(m.reg(16), 0x92u);  // IRQ mode, I set, F still clear
    EXPECT_EQ(m.reg(14), m.sym("idle") + 4);
    EXPECT_EQ(m.reg(17), 0x13u);
}

TEST(CpuInterrupts, FiqFirstThenIrqOnceIClears)
{
    GuestMachine m("cpu_state");
    m.setReg(16, 0x13);
    m.startAt("idle");
    cpuIrq(m.cpu, false, true);
    cpuIrq(m.cpu, true, true);
    m.step();
    EXPECT_EQ(m.reg(15), m.sym("vec_fiq"));
    EXPECT_EQ(m.reg(16), 0xD1u);  // FIQ mode, I and F set
    EXPECT_EQ(m.reg(14), m.sym("idle") + 4);

    m.step();  // I still set: no IRQ
    EXPECT_EQ(m.cpu->M, FIQ);
    m.setReg(16, 0x51);  // FIQ mode, I clear, F set
    m.step();
    EXPECT_EQ(m.cpu->M, IRQ);
    EXPECT_EQ(m.reg(15), m.sym("vec_irq"));
    EXPECT_EQ(m.reg(14), m.sym("vec_fiq") + 4);
}

TEST(CpuInterrupts, InputsCountRaisesAndLowers)
{
    GuestMachine m("cpu_state");
    cpuIrq(m.cpu, false, true);
    cpuIrq(m.cpu, false, true);
    cpuIrq(m.cpu, false, false);
    EXPECT_EQ(m.cpu->waitingIrqs, 1u);  // still asserted
    cpuIrq(m.cpu, false, false);
    EXPECT_EQ(stderrOf([&] { cpuIrq(m.cpu, false, false); }), "Cannot unraise IRQ when none raised");
    EXPECT_EQ(stderrOf([&] { cpuIrq(m.cpu, true, false); }), "Cannot unraise FIQ when none raised");
    EXPECT_EQ(m.cpu->waitingIrqs, 0u);
    EXPECT_EQ(m.cpu->waitingFiqs, 0u);
}

TEST(CpuExceptions, EntryTable)
{
    // SVC with I and F clear and flags set, so each entry shows what it
    // masks and SPSR shows what was saved.
    const struct {
        const char* label;
        const char* vector;
        uint32_t mode;
        uint32_t lrOffset;  // r14 - instruction address
    } cases[] = {
        {"swi_12", "vec_swi", ARM_SR_MODE_SVC, 4},
        {"undef_word", "vec_und", ARM_SR_MODE_UND, 4},
        {"bkpt_", "vec_pabt", ARM_SR_MODE_ABT, 4},
        {"ldr_unaligned", "vec_dabt", ARM_SR_MODE_ABT, 8},
    };
    for (const auto& c : cases) {
        GuestMachine m("cpu_state");
        m.setReg(16, 0xA0000013);  // N, C, SVC
        m.setReg(1, m.cfg.ramBase);
        stderrOf([&] { m.runFrom(c.label); });
        SCOPED_TRACE(c.label);
        EXPECT_EQ(m.reg(15), m.sym(c.vector));
        EXPECT_EQ(m.reg(16), 0xA0000080u | c.mode);  // flags kept, I set, F clear, ARM
        EXPECT_EQ(m.reg(17), 0xA0000013u);
        EXPECT_EQ(m.reg(14), m.sym(c.label) + c.lrOffset);
    }
}

TEST(CpuExceptions, HighVectors)
{
    GuestMachine m("cpu_state");
    cpuSetVectorAddr(m.cpu, 0xFFFF0000);
    m.startAt("swi_12");
    m.step();
    EXPECT_EQ(m.cpu->regs[15], 0xFFFF0008u);
}

TEST(CpuExceptions, PrefetchAbortDoesNotExecute)
{
    // Sections: ROM at 0 and RAM identity-mapped; 0x40000000 unmapped.
    GuestMachine m("cpu_state");
    m.mapSection(0, 3);
    m.mapSection(m.cfg.ramBase, 3);
    m.setReg(0, m.cfg.ramBase + 0x4000);
    m.setReg(1, 0x4073);
    m.setReg(3, 0x40000000);
    m.runFrom("mmu_on_jump");
    EXPECT_EQ(m.reg(15), m.sym("vec_pabt"));
    EXPECT_EQ(m.cpu->M, ARM_SR_MODE_ABT);
    EXPECT_EQ(m.reg(14), 0x40000004u);
    EXPECT_EQ(m.cpu->cp15->FAR, 0x40000000u);
    EXPECT_EQ(m.cpu->cp15->FSR, 5u);  // section translation fault
}

TEST(CpuExternal, RegisterAccessors)
{
    GuestMachine m("cpu_state");
    m.startAt("idle");
    m.step();
    EXPECT_EQ(m.reg(15), m.sym("idle"));
    EXPECT_EQ(m.reg(18), 0u);
    m.setReg(17, 0x1234);  // ignored
    EXPECT_NE(m.reg(17), 0x1234u);

    m.setReg(15, 0x8001);
    EXPECT_TRUE(m.cpu->T);
    EXPECT_EQ(m.cpu->regs[15], 0x8000u);
    m.setReg(16, 0xF8000010);  // every flag, USR, ARM
    EXPECT_EQ(m.reg(16), 0xF8000010u);
    EXPECT_FALSE(m.cpu->T);
}

TEST(CpuExternalDeathTest, BranchToMisalignedArmAddressStops)
{
    GuestMachine m("cpu_state");
    EXPECT_DEATH(m.setReg(15, 0x8002), "Attempt to branch to non-word-aligned ARM address");
    EXPECT_DEATH(m.setReg(16, 0x00), "Invalid mode passed to cpuPrvModeToBankedRegsPtr\\(\\)");
}

TEST(CpuExternal, DebuggerAccessIsQuietAndNeverAborts)
{
    GuestMachine m("cpu_state");
    uint32_t v = 0x11223344;
    std::string err = stderrOf([&] {
        EXPECT_FALSE(cpuMemOpExternal(m.cpu, &v, 0x50000000, 4, false));  // no region
        EXPECT_FALSE(cpuMemOpExternal(m.cpu, &v, m.cfg.ramBase + 2, 4, false));  // misaligned
        EXPECT_TRUE(cpuMemOpExternal(m.cpu, &v, m.cfg.ramBase + 8, 4, true));
    });
    EXPECT_EQ(err, "");
    EXPECT_EQ(m.read32(m.cfg.ramBase + 8), 0x11223344u);
    EXPECT_EQ(m.reg(16), 0xD3u);  // no exception
}

TEST(CpuMemory, AlignmentFaultLineAndFaultRegisters)
{
    GuestMachine m("cpu_state");
    m.setReg(1, m.cfg.ramBase);
    m.setReg(0, 0x77);
    const std::string err = stderrOf([&] { m.runFrom("ldr_unaligned"); });
    EXPECT_EQ(err, "R of 4 bytes to 0xa0000002 failed!\n");
    EXPECT_EQ(m.reg(15), m.sym("vec_dabt"));
    EXPECT_EQ(m.cpu->cp15->FSR, 1u);
    EXPECT_EQ(m.cpu->cp15->FAR, m.cfg.ramBase + 2);
    EXPECT_EQ(m.cpu->bank_svc.R13, 0u);
    EXPECT_EQ(m.reg(0), 0x77u);  // destination untouched
    EXPECT_EQ(m.reg(1), m.cfg.ramBase);
}

TEST(CpuMemory, FcseRelocatesLowAddresses)
{
    // RAM at 32 MB holds a copy of the guest, so the relocated fetches find
    // the same code.
    MachineConfig cfg;
    cfg.ramBase = 0x02000000;
    GuestMachine m("cpu_state", cfg);
    for (uint32_t a = 0; a < m.romSize(); a += 4)
        m.write32(cfg.ramBase + a, m.read32(a));
    m.write32(0x02001000, 0xCAFEF00D);
    cpuSetPid(m.cpu, 0x02000000);

    m.setReg(1, 0x1000);
    m.runFrom("ldr_r1");
    EXPECT_EQ(m.reg(0), 0xCAFEF00Du);

    const std::string err = stderrOf([&] { m.runFrom("ldr_unaligned"); });
    EXPECT_EQ(err, "R of 4 bytes to 0x00001002 failed!\n");
    EXPECT_EQ(m.cpu->cp15->FAR, 0x02001002u);
}

TEST(CpuMemory, NewProcessIdRelocatesTheNextLoadOfTheSameAddress)
{
    // RAM from 32 MB to 96 MB holds two copies of the guest, for process
    // IDs 1 and 2, each with its own word at 0x1000: a load remembered under
    // one process ID must not serve the same address under the next.
    MachineConfig cfg;
    cfg.ramBase = 0x02000000;
    cfg.ramSize = 64u << 20;
    GuestMachine m("cpu_state", cfg);
    for (uint32_t pid : {0x02000000u, 0x04000000u}) {
        for (uint32_t a = 0; a < m.romSize(); a += 4)
            m.write32(pid + a, m.read32(a));
        m.write32(pid + 0x1000, pid);
    }
    for (uint32_t pid : {0x02000000u, 0x04000000u, 0x02000000u}) {
        cpuSetPid(m.cpu, pid);
        m.setReg(1, 0x1000);
        m.runFrom("load_r1");
        EXPECT_EQ(m.reg(0), pid);
    }
}
