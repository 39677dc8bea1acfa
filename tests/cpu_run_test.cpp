// Runs of many steps in one call (cpuRun) as the run loops make them: a run
// of n steps leaves the machine exactly as n single steps do, interrupts
// raised by a device in the middle of a run included, with the MMU off and
// with the code in the instruction cache; and a device whose access cuts the
// run (cpuRunCut) ends it after the right step; a long run keeps the stack.
#include "CPU.h"
#include "machine.h"
#include "mem.h"

#include <cstring>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

constexpr uint32_t DEV = 0x40000000;
constexpr uint32_t RAM = 0xA0000000;
constexpr uint32_t PRIVILEGED_VA = 0x10000000;
constexpr uint32_t SECTION = 0x2, CACHEABLE = 0x8, AP_ALL = 3u << 10, AP_PRIVILEGED = 1u << 10;

// The guest's device (tests/guest/cpu_run.S): +0 raises the IRQ line, +4
// lowers it, +8 cuts the run to the written number of further steps; reads
// give bytes 0x5A. It
// notes the run's progress (cpuRunDone) at every cut.
struct RunDevice {
    ArmCpu* cpu;
    std::vector<uint32_t> cutsAt;
};

bool runDeviceAccess(void* data, uint32_t pa, uint_fast8_t size, bool write, void* buf)
{
    auto* dev = static_cast<RunDevice*>(data);
    if (!write) {
        memset(buf, 0x5A, size);
        return true;
    }
    uint32_t v = 0;
    memcpy(&v, buf, size < 4 ? size : 4);
    switch (pa - DEV) {
    case 0: cpuIrq(dev->cpu, false, true); break;
    case 4: cpuIrq(dev->cpu, false, false); break;
    case 8:
        dev->cutsAt.push_back(cpuRunDone(dev->cpu));
        cpuRunCut(dev->cpu, v);
        break;
    default: break;
    }
    return true;
}

enum class Code { MmuOff, Cached };

struct RunMachine {
    explicit RunMachine(Code code) : code(code), m("cpu_run"), dev{m.cpu, {}}
    {
        EXPECT_TRUE(memRegionAdd(m.mem, DEV, 0x1000, runDeviceAccess, &dev));
        if (code == Code::Cached) {
            // ROM and RAM cached, the device not; translation turns the
            // instruction cache on.
            auto section = [&](uint32_t va, uint32_t attrs) {
                m.write32(RAM + 0x4000 + (va >> 20) * 4, va | attrs | SECTION);
            };
            section(0, AP_ALL | CACHEABLE);
            section(RAM, AP_ALL | CACHEABLE);
            section(DEV, AP_ALL);
            // The RAM again, for privileged accesses only, and the device
            // right after it.
            m.write32(RAM + 0x4000 + (PRIVILEGED_VA >> 20) * 4, RAM | AP_PRIVILEGED | CACHEABLE | SECTION);
            m.write32(RAM + 0x4000 + ((PRIVILEGED_VA >> 20) + 1) * 4, DEV | AP_ALL | SECTION);
            m.mmuOn(1);
        }
    }
    Code code;
    GuestMachine m;
    RunDevice dev;
};

// Everything a step can change that the guest shows: the registers of every
// mode, the PSRs, the PC as the step leaves it and the one it ran, and the
// memory the guest writes.
std::vector<uint32_t> machineState(GuestMachine& m)
{
    const ArmCpu* c = m.cpu;
    std::vector<uint32_t> s(c->regs, c->regs + 16);
    for (unsigned r = 16; r <= 17; r++)
        s.push_back(m.reg(r));
    s.push_back(c->curInstrPC);
    for (const ArmBankedRegs* b : {&c->bank_usr, &c->bank_svc, &c->bank_abt, &c->bank_und, &c->bank_irq, &c->bank_fiq})
        s.insert(s.end(), {b->R13, b->R14, b->SPSR});
    s.insert(s.end(), c->extra_regs, c->extra_regs + 5);
    for (uint32_t a = RAM + 0x100; a < RAM + 0x200; a += 4)
        s.push_back(m.read32(a));
    for (uint32_t a = RAM + 0x8000 - 0x40; a < RAM + 0x8000; a += 4)
        s.push_back(m.read32(a));
    return s;
}

class CpuRun : public testing::TestWithParam<Code> {};

// Runs the guest from `label` in runs of many lengths (where the runs are
// longer than its straight runs of code, translated blocks run them) and
// in single steps side by side, comparing the machines after every run;
// `r7` is the guest's r7 at the start.
void expectRunsAsSingleSteps(RunMachine& ran, const char* label, uint32_t r7 = 0)
{
    RunMachine stepped(ran.code);
    for (GuestMachine* m : {&ran.m, &stepped.m}) {
        m->startAt(label);
        m->setReg(7, r7);
    }
    const uint32_t lengths[] = {1, 7, 2, 13, 64, 3, 1000, 4099, 31, 500};
    uint64_t total = 0;
    for (unsigned i = 0; total < 120000; i++) {
        const uint32_t n = lengths[i % std::size(lengths)];
        ASSERT_EQ(cpuRun(ran.m.cpu, n), n) << label;
        EXPECT_EQ(cpuRunDone(ran.m.cpu), 0u) << "outside a run";
        for (uint32_t k = 0; k < n; k++)
            cpuCycle(stepped.m.cpu);
        total += n;
        ASSERT_EQ(machineState(ran.m), machineState(stepped.m)) << label << " after " << total << " steps";
    }
}

TEST_P(CpuRun, RunOfNStepsIsNSingleSteps)
{
    RunMachine ran(GetParam());
    expectRunsAsSingleSteps(ran, "mix");
    // The loop passed Thumb code and took its interrupt many times.
    EXPECT_GT(ran.m.reg(10), 50u);
}

// What translated code could get wrong, each against single steps: code
// that stores into its own straight run ahead of the PC (word, halfword,
// byte, STM), ARM and Thumb code in turn at the same addresses, with the
// instruction cache's stale lines where it is on; a data abort in the
// middle of a straight run; a block load that runs from the RAM into a
// device; one routine in privileged and user mode.
TEST_P(CpuRun, RunsOfChangingAbortingAndUserCodeAreSingleSteps)
{
    {
        RunMachine ran(GetParam());
        expectRunsAsSingleSteps(ran, "smc");
        EXPECT_GT(ran.m.reg(10), 500u) << "passes";
    }
    {
        RunMachine ran(GetParam());
        // With the MMU on, a block load across the end of the RAM's section
        // into the device's.
        const uint32_t at = GetParam() == Code::Cached ? PRIVILEGED_VA + 0x100000 - 8 : RAM + 0x100;
        stderrOf([&] { expectRunsAsSingleSteps(ran, "abort_mid", at); });
        EXPECT_GT(ran.m.cpu->bank_abt.R14, 0u);
        EXPECT_GT(ran.m.reg(11), 10u) << "aborts";
    }
    {
        RunMachine ran(GetParam());
        const uint32_t at = GetParam() == Code::Cached ? PRIVILEGED_VA : RAM + 0x100;
        stderrOf([&] { expectRunsAsSingleSteps(ran, "priv", at); });
        EXPECT_GT(ran.m.reg(10), 500u) << "passes";
        EXPECT_EQ(ran.m.reg(11) != 0, GetParam() == Code::Cached) << "user aborts";
    }
}

// The cut store is the run's third step; `more` steps may follow it.
struct CutCase {
    uint32_t n, more, ran;
};

TEST_P(CpuRun, CutEndsTheRunAfterTheStepsItAllows)
{
    const CutCase cases[] = {
        {19, 0, 3},  // nothing after the cutting step
        {19, 5, 8},
        {8, 5, 8},   // exactly what was left
        {6, 5, 6},   // more than is left: the run goes on to its end
        {3, 0, 3},   // a cut from the last step
        {3, 9, 3},
        {1, 0, 1},   // the run ends before the cut
        {40, 5, 8},  // long enough for the straight run's translated block
        {40, 0, 3},
    };
    for (const char* label : {"cut_arm", "cut_thumb"}) {
        for (const CutCase& c : cases) {
            RunMachine r(GetParam());
            r.m.startAt(label);
            r.m.setReg(1, c.more);
            r.m.setReg(2, 0);
            r.m.setReg(3, DEV);
            r.m.setReg(9, DEV);
            const std::string what = std::string(label) + " n " + std::to_string(c.n) + " more " +
                                     std::to_string(c.more);
            EXPECT_EQ(cpuRun(r.m.cpu, c.n), c.ran) << what;
            // The adds before the cut and those it let run.
            EXPECT_EQ(r.m.reg(2), c.ran < 3 ? c.ran : c.ran - 1) << what;
            EXPECT_EQ(r.dev.cutsAt, c.n >= 3 ? std::vector<uint32_t>{2} : std::vector<uint32_t>{}) << what;
            EXPECT_EQ(cpuRunDone(r.m.cpu), 0u) << what;
            // The next run starts afresh where this one ended.
            const uint32_t pc = r.m.cpu->regs[15];
            EXPECT_EQ(cpuRun(r.m.cpu, 2), 2u) << what;
            EXPECT_EQ(r.m.cpu->curInstrPC, pc + (std::string(label) == "cut_arm" ? 4 : 2)) << what;
        }
    }
}

// Steps that run one after the other without returning to the run's loop
// keep the stack where it was, however long the run.
TEST_P(CpuRun, LongRunKeepsTheStack)
{
    constexpr uint32_t steps = 1u << 24;
    for (const char* label : {"spin_arm", "spin_thumb"}) {
        RunMachine r(GetParam());
        r.m.startAt(label);
        r.m.setReg(0, 0);
        EXPECT_EQ(cpuRun(r.m.cpu, steps), steps) << label;
        EXPECT_EQ(r.m.reg(0), steps / 2) << label;
    }
}

// The CPU benchmark's guest (bench/guest/cpu_bench.S) in each of its modes
// (ARM, Thumb, the MMU and caches off and on) ends with the same checksum,
// registers and memory in runs as the run loops make them (translated
// blocks) as in single steps.
TEST(CpuRunBench, BenchmarkGuestEndsAsInSingleSteps)
{
    for (uint32_t mode = 0; mode < 4; mode++) {
        std::string printed[2];
        std::vector<uint32_t> state[2];
        for (unsigned inRuns = 0; inRuns < 2; inRuns++) {
            GuestMachine m("cpu_bench");
            m.setReg(0, mode);
            m.setReg(1, 2);  // repeats
            printed[inRuns] = stderrOf([&] {
                if (!inRuns)
                    m.run(20000000);
                else
                    for (uint64_t steps = cpuRun(m.cpu, 1024);
                         steps < 20000000 && m.cpu->regs[15] != m.cpu->curInstrPC;)
                        steps += cpuRun(m.cpu, 1024);
            });
            std::vector<uint32_t>& s = state[inRuns];
            for (unsigned r = 0; r <= 16; r++)
                s.push_back(m.reg(r));
            for (uint32_t a = RAM; a < RAM + m.cfg.ramSize; a += 4)
                s.push_back(m.read32(a));
        }
        EXPECT_NE(printed[0].find("checksum"), std::string::npos) << "mode " << mode;
        EXPECT_EQ(printed[1], printed[0]) << "mode " << mode;
        EXPECT_EQ(state[1], state[0]) << "mode " << mode;
    }
}

INSTANTIATE_TEST_SUITE_P(, CpuRun, testing::Values(Code::MmuOff, Code::Cached),
                         [](const testing::TestParamInfo<Code>& i) {
                             return std::string(i.param == Code::MmuOff ? "MmuOff" : "Cached");
                         });

}  // namespace
