// Instruction fetches as guest code sees them when it changes what the next
// fetch reads: code written by every kind of store, by the debugger and by a
// bus master, in ARM and Thumb; a page remapped under its own feet; a new
// FCSE process ID; a drop to user mode; different code at PCs 4 KB apart
// (ARM) and 2 KB apart (Thumb); with the MMU off, on with uncached pages,
// and on with the instruction cache holding the code; step by step and in
// one long run. Each runs the changed code from the block the change was
// made in, where the CPU's fetch window is in use.
#include "CPU.h"
#include "MMU.h"
#include "cp15.h"
#include "machine.h"

#include <gtest/gtest.h>
#include <string>

namespace {

constexpr uint32_t RAM = 0xA0000000;
constexpr uint32_t TTB = RAM + 0x4000;
constexpr uint32_t CODE = RAM + 0x1000;
constexpr uint32_t SECTION = 0x2, CACHEABLE = 0x8, AP_ALL = 3u << 10, AP_PRIV = 1u << 10;

enum class Fetch { MmuOff, Uncached, Cached };

// Copies a snippet to CODE and returns the PC to start it at.
uint32_t copySnippet(GuestMachine& m, const std::string& name)
{
    const uint32_t start = m.sym(name) & ~1u, end = m.sym(name + "_end");
    for (uint32_t a = start; a < end; a += 4)
        m.write32(CODE + a - start, m.read32(a));
    return CODE | (m.sym(name) & 1);
}

void section(GuestMachine& m, uint32_t va, uint32_t pa, uint32_t attrs)
{
    m.write32(TTB + (va >> 20) * 4, (pa & 0xFFF00000) | attrs | SECTION);
}

// ROM and RAM identity-mapped, RAM with `ramAttrs`, domain 0 a client.
void mmuOn(GuestMachine& m, uint32_t ramAttrs)
{
    section(m, 0, 0, AP_ALL);
    for (uint32_t mb = 0; mb < m.cfg.ramSize >> 20; mb++)
        section(m, RAM + (mb << 20), RAM + (mb << 20), ramAttrs);
    m.mmuOn(1);
}

void setUp(GuestMachine& m, Fetch f)
{
    if (f != Fetch::MmuOff)
        mmuOn(m, AP_ALL | (f == Fetch::Cached ? CACHEABLE : 0));
}

uint32_t runSnippet(GuestMachine& m, const std::string& name)
{
    m.setReg(15, copySnippet(m, name));
    m.run();
    return m.reg(0);
}

class CpuFetch : public testing::TestWithParam<Fetch> {};

TEST_P(CpuFetch, EveryStoreReachesTheNextFetch)
{
    // Data stores never touch cache lines, so with the cache the lines are
    // invalidated by hand below; without it the stored code runs at once.
    if (GetParam() == Fetch::Cached)
        GTEST_SKIP() << "stale lines: CachedCodeRunsUntilItsLineIsInvalidated";
    for (const char* name : {"smc_str", "smc_strh", "smc_strb", "smc_stm", "smc_strd", "smc_swp", "smc_thumb_strh",
                             "smc_thumb_strb"}) {
        GuestMachine m("cpu_fetch");
        setUp(m, GetParam());
        EXPECT_EQ(runSnippet(m, name), 17u) << name;
    }
}

// The same stores inside one long run (cpuRun), where the steps go from one
// instruction to the next without the run's loop; the guest parks in `b .`.
TEST_P(CpuFetch, StoredCodeRunsTheSameInOneRun)
{
    for (const char* name : {"smc_str", "smc_strh", "smc_strb", "smc_stm", "smc_strd", "smc_swp", "smc_thumb_strh",
                             "smc_thumb_strb", "smc_icache"}) {
        GuestMachine m("cpu_fetch");
        setUp(m, GetParam());
        m.setReg(15, copySnippet(m, name));
        EXPECT_EQ(cpuRun(m.cpu, 5000), 5000u);
        GuestMachine stepped("cpu_fetch");
        setUp(stepped, GetParam());
        EXPECT_EQ(m.reg(0), runSnippet(stepped, name)) << name;
        EXPECT_EQ(m.reg(15), stepped.reg(15)) << name;
    }
}

TEST_P(CpuFetch, CachedCodeRunsUntilItsLineIsInvalidated)
{
    GuestMachine m("cpu_fetch");
    setUp(m, GetParam());
    EXPECT_EQ(runSnippet(m, "smc_icache"), GetParam() == Fetch::Cached ? 18u : 33u);
}

TEST_P(CpuFetch, WritesFromOutsideTheCpuReachTheNextFetch)
{
    // A bus master's write (memAccess) and the debugger's (cpuMemOpExternal)
    // while the guest loops on the slot.
    for (bool debugger : {false, true}) {
        GuestMachine m("cpu_fetch");
        setUp(m, GetParam());
        m.setReg(15, copySnippet(m, "count"));
        m.step(1 + 2 * 10);
        EXPECT_EQ(m.reg(0), 10u);
        const uint32_t slot = CODE + 4;
        uint32_t addSixteen = 0xE2800010;
        if (debugger)
            EXPECT_TRUE(cpuMemOpExternal(m.cpu, &addSixteen, slot, 4, true));
        else
            m.write32(slot, addSixteen);
        m.step(2 * 10);
        // The cache keeps the old line until it is invalidated.
        EXPECT_EQ(m.reg(0), GetParam() == Fetch::Cached ? 20u : 170u) << "debugger " << debugger;
    }
}

TEST_P(CpuFetch, RemappedPageRunsTheNewPagesCode)
{
    if (GetParam() == Fetch::MmuOff)
        GTEST_SKIP() << "no translation to change";
    MachineConfig cfg;
    cfg.ramSize = 4u << 20;
    GuestMachine m("cpu_fetch", cfg);
    const uint32_t attrs = AP_ALL | (GetParam() == Fetch::Cached ? CACHEABLE : 0);
    setUp(m, GetParam());
    // The code at VA RAM + 1 MB, first in its own page, then in the page at
    // RAM + 2 MB, whose copy differs in the slot.
    const uint32_t va = RAM + (1u << 20), newPa = RAM + (2u << 20);
    for (uint32_t a = m.sym("remap"); a < m.sym("remap_end"); a += 4) {
        m.write32(va + a - m.sym("remap"), m.read32(a));
        m.write32(newPa + a - m.sym("remap"), m.read32(a));
    }
    m.write32(newPa + m.sym("remap_slot") - m.sym("remap"), 0xE3A00002);  // mov r0, #2
    m.setReg(1, (newPa & 0xFFF00000) | attrs | SECTION);
    m.setReg(2, TTB + (va >> 20) * 4);
    m.setReg(15, va);
    m.run();
    // The cache is virtually tagged: its line still holds the old page's code.
    EXPECT_EQ(m.reg(0), GetParam() == Fetch::Cached ? 1u : 2u);
}

TEST_P(CpuFetch, NewProcessIdRelocatesTheNextFetch)
{
    if (GetParam() == Fetch::Cached)
        GTEST_SKIP() << "the ROM is not cacheable here";
    GuestMachine m("cpu_fetch");
    setUp(m, GetParam());
    const uint32_t slot = m.sym("fcse_fetch_slot");
    m.write32(RAM + slot, 0xE3A00002);          // mov r0, #2
    m.write32(RAM + slot + 4, 0xEAFFFFFE);      // b .
    m.setReg(1, RAM);                           // PID 0xA0000000: low fetches come from RAM
    m.runFrom("fcse_fetch");
    EXPECT_EQ(m.reg(0), 2u);
    EXPECT_EQ(m.reg(15), slot + 4);
}

TEST_P(CpuFetch, UserFetchIsCheckedAgainAfterTheModeChange)
{
    if (GetParam() == Fetch::MmuOff)
        GTEST_SKIP() << "no permissions without translation";
    GuestMachine m("cpu_fetch");
    mmuOn(m, AP_PRIV | (GetParam() == Fetch::Cached ? CACHEABLE : 0));
    runSnippet(m, "to_user");
    // The code's section is for privileged modes only: a prefetch abort.
    EXPECT_EQ(m.reg(15), 0x0Cu);
    EXPECT_EQ(m.reg(0), 0u);
    EXPECT_EQ(m.cpu->cp15->FSR & 0xF, 0xDu);
}

TEST_P(CpuFetch, CodeFourKilobytesApartRunsItsOwnWords)
{
    // The CPU remembers decoded words by PC modulo 4 KB: two loops' halves
    // that share those PCs, with different words, run in turn ten times.
    GuestMachine m("cpu_fetch");
    setUp(m, GetParam());
    const uint32_t code[][2] = {
        {CODE, 0xE2800001},           // add r0, r0, #1
        {CODE + 4, 0xEA0003FD},       // b CODE + 0x1000
        {CODE + 8, 0x03A00063},       // moveq r0, #99 (never reached)
        {CODE + 0x1000, 0xE2800010},  // add r0, r0, #16
        {CODE + 0x1004, 0xE2511001},  // subs r1, r1, #1
        {CODE + 0x1008, 0x1AFFFBFC},  // bne CODE
        {CODE + 0x100C, 0xEAFFFFFE},  // b .
    };
    for (const auto& [pa, word] : code)
        m.write32(pa, word);
    m.setReg(0, 0);
    m.setReg(1, 10);
    m.setReg(15, CODE);
    m.run();
    EXPECT_EQ(m.reg(0), 170u);
    EXPECT_EQ(m.reg(15), CODE + 0x100C);
}

TEST_P(CpuFetch, ThumbCodeTwoKilobytesApartRunsItsOwnHalfwords)
{
    // Decoded Thumb halfwords are remembered by PC modulo 2 KB: the same
    // with two pieces of a Thumb loop.
    GuestMachine m("cpu_fetch");
    setUp(m, GetParam());
    const uint32_t code[][2] = {
        {CODE, 0xE3FD3001},          // adds r0, #1; b CODE + 0x800
        {CODE + 0x800, 0x39013010},  // adds r0, #16; subs r1, #1
        {CODE + 0x804, 0x4710D000},  // beq CODE + 0x808; bx r2
        {CODE + 0x808, 0x0000E7FE},  // b .
    };
    for (const auto& [pa, word] : code)
        m.write32(pa, word);
    m.setReg(0, 0);
    m.setReg(1, 10);
    m.setReg(2, CODE | 1);
    m.setReg(15, CODE | 1);
    m.run();
    EXPECT_EQ(m.reg(0), 170u);
    EXPECT_EQ(m.reg(15), CODE + 0x808 + 1);
}

TEST(CpuFetchLines, LinesFilledWithTheMmuOnStillServeAfterItIsOff)
{
    GuestMachine m("cpu_fetch");
    mmuOn(m, AP_ALL | CACHEABLE);
    m.write32(CODE, 0xE3A00001);      // mov r0, #1
    m.write32(CODE + 4, 0xEAFFFFFE);  // b .
    m.setReg(15, CODE);
    m.run();  // fills the line
    m.write32(CODE, 0xE3A00002);      // mov r0, #2, in memory only
    mmuSetTTP(m.cpu->mmu, MMU_DISABLED_TTP);
    // Uncached code elsewhere in the same 1 KB block branches to the line.
    const uint32_t jump[] = {0xE3A0120A, 0xE3811A01, 0xE1A00000, 0xE1A00000, 0xE12FFF11};  // r1 = CODE; bx r1
    for (uint32_t i = 0; i < 5; i++)
        m.write32(CODE + 0x100 + 4 * i, jump[i]);
    m.setReg(15, CODE + 0x100);
    m.run();
    EXPECT_EQ(m.reg(0), 1u);
}

INSTANTIATE_TEST_SUITE_P(, CpuFetch, testing::Values(Fetch::MmuOff, Fetch::Uncached, Fetch::Cached),
                         [](const testing::TestParamInfo<Fetch>& i) {
                             return std::string(i.param == Fetch::MmuOff     ? "MmuOff"
                                                : i.param == Fetch::Uncached ? "Uncached"
                                                                             : "Cached");
                         });

}  // namespace
