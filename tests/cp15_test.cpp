// CP15 and the MMU as guest code sees them: MCR/MRC on the real CPU.
#include "cp15.h"
#include "machine.h"

#include <gtest/gtest.h>
#include <vector>

namespace {

constexpr uint32_t RAM = 0xA0000000;
constexpr uint32_t TTB = RAM + 0x4000;     // first-level table
constexpr uint32_t COARSE = RAM + 0x8000;  // second-level table for VA 0xA00xxxxx
constexpr uint32_t SCRATCH = RAM + 0x10000;
constexpr uint32_t B_SELF = 0xEAFFFFFE;  // b .

uint32_t mcr(unsigned op1, unsigned CRn, unsigned Rd, unsigned CRm, unsigned op2, bool read = false)
{
    return 0xEE000F10 | op1 << 21 | unsigned(read) << 20 | CRn << 16 | Rd << 12 | op2 << 5 | CRm;
}
uint32_t mrc(unsigned op1, unsigned CRn, unsigned Rd, unsigned CRm, unsigned op2)
{
    return mcr(op1, CRn, Rd, CRm, op2, true);
}

// Runs one instruction from RAM in SVC mode; true when it was undefined.
bool undefinedIn(GuestMachine& m, uint32_t instr)
{
    m.write32(SCRATCH, instr);
    m.write32(SCRATCH + 4, B_SELF);
    m.setReg(15, SCRATCH);
    m.run();
    return m.reg(15) == 4;
}

const MachineConfig kPxa25x{};
const MachineConfig kPxa27x{true, false, 0x49265013, 0x0B16A16A};
const MachineConfig kOmap{false, true, 0x54029152, 0x0514A1DA};
const MachineConfig kS3c{false, false, 0x41129200, 0x0D172172};

TEST(Cp15, IdentityOfEachCore)
{
    for (const MachineConfig& cfg : {kPxa25x, kPxa27x, kOmap, kS3c}) {
        GuestMachine m("cp15", cfg);
        m.runFrom("read_ids");
        EXPECT_EQ(m.reg(0), cfg.cpuid);
        EXPECT_EQ(m.reg(1), cfg.cacheId);
    }
}

TEST(Cp15, WhichFormsEachCoreAccepts)
{
    struct Case {
        uint32_t instr;
        const char* cores;  // the cores that accept it: 5 PXA25x, 7 PXA27x, o OMAP, s S3C24xx
    };
    const Case cases[] = {
        {mrc(0, 0, 0, 0, 0), "57os"},  {mrc(0, 0, 0, 0, 2), ""},      {mcr(0, 0, 0, 0, 0), ""},
        {mcr(1, 1, 0, 0, 0), ""},      {mrc(0, 1, 0, 0, 1), "57"},    {mrc(0, 2, 0, 5, 7), "57os"},
        {mrc(0, 4, 0, 0, 0), ""},      {mcr(0, 7, 0, 5, 0), "57os"},  {mcr(0, 7, 0, 10, 4), "57os"},
        {mcr(0, 7, 0, 10, 3), ""},     {mcr(0, 7, 0, 0, 4), "57os"},  {mcr(0, 7, 0, 5, 6), "57os"},
        {mcr(0, 7, 0, 7, 6), ""},      {mcr(0, 7, 0, 3, 0), ""},      {mcr(0, 8, 0, 7, 0), "57os"},
        {mcr(0, 10, 0, 0, 1), "57os"}, {mrc(0, 10, 0, 0, 0), ""},     {mrc(0, 11, 0, 0, 0), ""},
        {mrc(0, 14, 0, 8, 0), "57"},   {mrc(0, 14, 0, 1, 0), ""},     {mrc(0, 15, 0, 1, 0), "57o"},
        {mrc(0, 15, 0, 8, 0), "o"},    {mcr(0, 15, 0, 8, 0), ""},     {mcr(0, 15, 0, 8, 2), "o"},
        {mrc(0, 15, 0, 2, 0), "o"},    {mrc(0, 15, 0, 1, 1), ""},
    };
    const std::pair<char, MachineConfig> cores[] = {{'5', kPxa25x}, {'7', kPxa27x}, {'o', kOmap}, {'s', kS3c}};
    for (const auto& [core, cfg] : cores) {
        GuestMachine m("cp15", cfg);
        for (const Case& c : cases) {
            const bool accepted = strchr(c.cores, core) != nullptr;
            EXPECT_EQ(undefinedIn(m, c.instr), !accepted) << std::hex << "0x" << c.instr << " on " << core;
            m.setReg(ARM_REG_NUM_CPSR, 0xD3);  // back to SVC for the next one
        }
    }
}

TEST(Cp15, ControlRegisterKeepsOnlyWhatActs)
{
    GuestMachine m("cp15");
    m.setReg(0, 0);
    m.runFrom("write_ctrl");
    EXPECT_EQ(m.reg(1), 0x4072u);  // A and RR stay, bits 6-4 read as one
    m.setReg(0, 0x6072);
    m.runFrom("write_ctrl");
    EXPECT_EQ(m.reg(1), 0x6072u);
    EXPECT_EQ(m.cpu->vectorBase, 0xFFFF0000u);
    m.setReg(0, 0x1B02);  // S and R act; I, Z, RR and the rest are dropped
    m.runFrom("write_ctrl");
    EXPECT_EQ(m.reg(1), 0x4372u);
    EXPECT_EQ(m.cpu->vectorBase, 0u);
}

TEST(Cp15DeathTest, ChangingBit15Halts)
{
    GuestMachine m("cp15");
    m.setReg(0, 0xC072);
    EXPECT_DEATH(m.runFrom("write_ctrl"),
                 "^cp15: unknown bits changed \\(0x00008000\\) 0x00004072 -> 0x0000c072, halting\n$");
}

TEST(Cp15, VendorRegisterMasks)
{
    GuestMachine omap("cp15", kOmap);
    omap.write32(SCRATCH, mcr(0, 15, 0, 1, 0));
    omap.write32(SCRATCH + 4, mrc(0, 15, 1, 1, 0));
    omap.write32(SCRATCH + 8, B_SELF);
    omap.setReg(0, 0xFFFFFFFF);
    omap.setReg(15, SCRATCH);
    omap.run();
    EXPECT_EQ(omap.reg(1), 0x87u);

    GuestMachine pxa("cp15");
    pxa.write32(SCRATCH, mcr(0, 15, 0, 1, 0));
    pxa.write32(SCRATCH + 4, mrc(0, 15, 1, 1, 0));
    pxa.write32(SCRATCH + 8, B_SELF);
    pxa.setReg(0, 0xFFFFFFFF);
    pxa.setReg(15, SCRATCH);
    pxa.run();
    EXPECT_EQ(pxa.reg(1), 0x3FFFu);
    EXPECT_EQ(pxa.cpu->CPAR, 0x3FFFu);
}

// Page tables: ROM at 0 as one cacheable section; VA 0xA00xxxxx through a
// coarse table of small pages mapping RAM onto itself, except that the first
// page shows the RAM page at 0xA0001000.
void buildTables(GuestMachine& m)
{
    for (uint32_t i = 0; i < 4096; i++)
        m.write32(TTB + i * 4, 0);
    m.write32(TTB, 0x00000000 | 3 << 10 | 1 << 3 | 2);
    m.write32(TTB + (RAM >> 20) * 4, COARSE | 1);
    for (uint32_t i = 0; i < 256; i++)
        m.write32(COARSE + i * 4, (RAM + (i ? i : 1) * 0x1000) | 0xFF0 | 1 << 3 | 2);
}

void mmuOn(GuestMachine& m)
{
    buildTables(m);
    m.setReg(0, 0x4073);
    m.setReg(3, TTB);
    m.setReg(4, 1);  // domain 0: client
    m.setReg(5, RAM);
    m.runFrom("mmu_switch");
}

TEST(Cp15, MmuSwitchTakesEffectTwoStepsLater)
{
    GuestMachine m("cp15");
    m.write32(RAM, 0x11111111);
    m.write32(RAM + 0x1000, 0x22222222);
    mmuOn(m);
    EXPECT_EQ(m.reg(1), 0x11111111u);  // the step right after the MCR
    EXPECT_EQ(m.reg(2), 0x22222222u);

    m.setReg(5, 0x40000000);  // no first-level entry: a section translation fault
    m.runFrom("load_r5");
    EXPECT_EQ(m.reg(15), 0x10u);
    EXPECT_EQ(m.cpu->cp15->FSR, 5u);
    EXPECT_EQ(m.cpu->cp15->FAR, 0x40000000u);
    EXPECT_EQ(m.reg(14), m.sym("load_r5") + 8);

    m.setReg(ARM_REG_NUM_CPSR, 0xD3);
    m.setReg(0, 0x4072);  // and off again, two steps later
    m.setReg(5, RAM);
    m.runFrom("mmu_switch");
    EXPECT_EQ(m.reg(1), 0x22222222u);
    EXPECT_EQ(m.reg(2), 0x11111111u);
}

TEST(Cp15, CachedCodeRunsUntilItsLineIsInvalidated)
{
    GuestMachine m("cp15");
    const uint32_t fn = RAM + 0x20000;
    m.write32(fn, 0xE3A00001);      // mov r0, #1
    m.write32(fn + 4, 0xE1A0F00E);  // mov pc, lr
    mmuOn(m);
    m.setReg(4, fn);
    m.setReg(6, 0xE3A00002);  // mov r0, #2
    m.runFrom("self_modify");
    EXPECT_EQ(m.reg(8), 1u);
    EXPECT_EQ(m.reg(9), 1u);  // the store did not reach the cached line
    EXPECT_EQ(m.reg(0), 2u);
}

TEST(Cp15, ProcessIdRelocatesLowAddresses)
{
    GuestMachine m("cp15");
    const uint32_t code = RAM + 0x30000;
    for (uint32_t a = m.sym("fcse_load"); a < m.sym("fcse_load_end"); a += 4)
        m.write32(code + a - m.sym("fcse_load"), m.read32(a));
    m.write32(RAM + 0x2000, 0x12345678);
    m.setReg(1, 0xA1234567);  // only the top seven bits are kept
    m.setReg(2, 0x2000);
    m.setReg(15, code);
    m.run();
    EXPECT_EQ(m.reg(0), 0x12345678u);
    EXPECT_EQ(m.reg(3), 0xA0000000u);
}

}  // namespace
