// The OMAP clock, reset and configuration blocks and the ULPD: reset values,
// write masks, the registers that act, and the accesses they refuse.
#include "machine.h"
#include "omap_Misc.h"
#include "omap_ULPD.h"
#include "omap_harness.h"

#include <gtest/gtest.h>
#include <string>

namespace {

// Drives the register blocks of an emulated SoC through guest-style reads and writes and compares
// the results with fixed expectations. Plain storage registers are table rows run through one
// loop; registers whose result depends on more than a write mask get hand-written steps, and
// refusals are a second table that also pins the text on stderr. Each test builds its own rig, so
// writes made in one cannot disturb the reset values another expects. The write that stops the
// emulation runs in a death test, because it ends the process.
constexpr uint32_t CLK = OMAP_MPU_CLK_CTRL_BASE, DPLL = OMAP_DPLL_1_BASE, CFG = OMAP_OMAP_CFG_BASE,
                   TC = OMAP_TRAFFIC_CTRL_BASE, DSP = OMAP_DSP_CLKM_BASE, MPUI = OMAP_MPUI_BASE,
                   ULPD = OMAP_ULPD_BASE;

// Each register's reset value, and what it reads after all ones are written.
struct PlainReg {
    uint32_t pa;
    // Access width for both the reads and the write; a register may refuse other widths.
    uint8_t size;
    uint32_t reset, allOnes;
};

// CLK + 0x10 must stay out of this table: all ones would set its bits 0 and 3, and either one ends
// the process. A written value replaces the old one under the mask instead of being ORed in: TC +
// 0x10 resets to 0xFFFB with bit 3 set, yet reads 0x0037FFF7 with bit 3 clear.
const PlainReg kPlainRegs[] = {
    {CLK + 0x00, 4, 0x3000, 0xFFFF},     {CLK + 0x04, 2, 0x0400, 0xFFFF},     {CLK + 0x08, 4, 0x0100, 0xFFFF},
    {CLK + 0x0C, 4, 0x003F, 0xFFFF},     {CLK + 0x14, 4, 0x0000, 0xFFFF},     {CLK + 0x18, 2, 0x0038, 0xFFFF},
    {DPLL + 0x00, 4, 0x2002, 0xFFFF},    {CFG + 0x00, 4, 0, 0xFFFFFFFF},      {CFG + 0x08, 4, 0, 0xFFFFFFFF},
    {CFG + 0x0C, 4, 0, 0xFFFFFFFF},      {CFG + 0x10, 4, 0, 0xFFFFFFFF},      {CFG + 0x38, 4, 0, 0xFFFFFFFF},
    {CFG + 0x40, 4, 0, 0xFFFFFFFF},      {CFG + 0x4C, 4, 0, 0xFFFFFFFF},      {CFG + 0x50, 4, 0, 0xFFFFFFFF},
    {CFG + 0x60, 4, 0, 0xFFFFFFFF},      {CFG + 0x70, 4, 0, 0xFFFFFFFF},      {CFG + 0x80, 4, 0, 0xFFFFFFFF},
    {TC + 0x00, 4, 0, 0},                {TC + 0x08, 4, 0, 0},                {TC + 0x0C, 4, 0x08, 0x0F},
    {TC + 0x10, 4, 0x0000FFFB, 0x0037FFF7}, {TC + 0x14, 4, 0x0010FFFB, 0x0037FFF7},
    {TC + 0x18, 4, 0x0010FFFB, 0x0037FFF7}, {TC + 0x1C, 4, 0x0000FFFB, 0x0037FFF7},
    {TC + 0x20, 4, 0x00618800, 0x0FFFFFFF}, {TC + 0x24, 4, 0x0037, 0x027F},   {TC + 0x28, 4, 0, 0x00FF00FF},
    {TC + 0x2C, 4, 0, 0x00FF00FF},       {TC + 0x34, 4, 0, 0x03},             {TC + 0x3C, 4, 0x03, 0x03},
    {TC + 0x40, 4, 0, 0x0F},             {DSP + 0x00, 2, 0, 0xFFFF},          {DSP + 0x04, 2, 0, 0x01E0},
    {DSP + 0x08, 2, 0, 0x0103},          {DSP + 0x14, 2, 0, 0x01},            {DSP + 0x18, 2, 0, 0x38FF},
    {MPUI + 0x00, 4, 0x0003FF1F, 0x007FFFFF}, {MPUI + 0x18, 4, 0, 0x0F},      {MPUI + 0x1C, 2, 0xFFFF, 0xFFFF},
    {ULPD + 0x24, 4, 0x03FF, 0xFFFF},    {ULPD + 0x30, 2, 0x0010, 0xFFFF},    {ULPD + 0x34, 4, 0x10, 0x1F},
    {ULPD + 0x50, 4, 0x08, 0x0F},
};

TEST(OmapMisc, ResetValuesAndWriteMasks)
{
    // One rig serves all rows, so a write that spilled into a later row's register would fail that
    // row's reset check.
    OmapRig r;
    for (const PlainReg& p : kPlainRegs) {
        EXPECT_EQ(r.rd(p.pa, p.size), p.reset) << std::hex << p.pa;
        r.wr(p.pa, 0xFFFFFFFF, p.size);
        EXPECT_EQ(r.rd(p.pa, p.size), p.allOnes) << std::hex << p.pa;
    }
}

TEST(OmapMisc, RegistersThatAct)
{
    OmapRig r;
    // The table cannot show this, since 0xFFFF has bit 0 set anyway; writing 0 and reading 1
    // proves that bit 0 does not come from the write.
    r.wr(DPLL, 0);
    EXPECT_EQ(r.rd(DPLL), 1u) << "DPLL1 locks at once";
    // All ones gives 0x0F whether or not bit 3 is writable; only a zero write tells the two apart.
    r.wr(TC + 0x0C, 0);
    EXPECT_EQ(r.rd(TC + 0x0C), 0x08u) << "bit 3 keeps its value";
    // The neighbours must still read 0 afterwards, which needs a rig where they have not been
    // written.
    r.wr(CFG + 0x44, 0x5A5A5A5A);
    EXPECT_EQ(r.rd(CFG + 0x44), 0x5A5A5A5Au);
    for (uint32_t off : {0x40u, 0x48u, 0x4Cu, 0x50u})
        EXPECT_EQ(r.rd(CFG + off), 0u) << off;
    EXPECT_EQ(r.rd(0xFFFED404), 0x1B47002Fu) << "IDCODE";
    for (uint32_t off : {0x04u, 0x08u, 0x0Cu})
        EXPECT_EQ(r.rd(MPUI + off), 0x00FFFFFFu);
    EXPECT_EQ(r.rd(MPUI + 0x10), 0x1FFFu);
    EXPECT_EQ(r.rd(MPUI + 0x14), 0x0FFFu);
    // 0x0006 sets bits 1 and 2 only, so the write is stored and the emulation carries on.
    r.wr(CLK + 0x10, 0x0006);
    EXPECT_EQ(r.rd(CLK + 0x10), 0x0006u) << "no reset without bit 0 or 3";
}

TEST(OmapMisc, RefusedAccesses)
{
    OmapRig r;
    struct Refused {
        uint32_t pa;
        uint8_t size;
        bool write;
        // Compared with the whole of stderr, so "" also demands silence.
        const char* line;  // "" for a refusal without a message
    };
    // Silent rows hit offsets without a register, the wrong direction, or the word at 0xFFFED404
    // with a halfword. Rows with a message use a width or alignment the block rejects: CLK + 0x04
    // takes two bytes, but CLK + 0x02 is not on a word boundary.
    const Refused cases[] = {
        {CLK + 0x1C, 4, false, ""},
        {DPLL + 0x04, 4, false, ""},
        {CFG + 0x3C, 4, false, ""},
        {CFG + 0x54, 4, true, ""},
        {CFG + 0x84, 4, false, ""},
        {TC + 0x30, 4, false, ""},
        {TC + 0x38, 4, true, ""},
        {TC + 0x44, 4, false, ""},
        {0xFFFED404, 2, false, ""},
        {0xFFFED404, 4, true, ""},
        {DSP + 0x0C, 2, false, ""},
        {DSP + 0x1C, 2, false, ""},
        {MPUI + 0x04, 4, true, ""},
        {MPUI + 0x20, 4, false, ""},
        {ULPD + 0x00, 4, false, ""},
        {CFG + 0x00, 2, false, "omapMiscPrvOmapCfgMemAccessF: Unexpected read of 2 bytes to 0xfffe1000\n"},
        {TC + 0x10, 2, true, "omapMiscPrvTrafficCtrlMemAccessF: Unexpected write of 2 bytes to 0xfffecc10\n"},
        {CLK + 0x02, 2, false, "omapMiscPrvMpuClkCtrlMemAccessF: Unexpected read of 2 bytes to 0xfffece02\n"},
        {DPLL + 0x00, 1, false, "omapMiscPrvDpllMemAccessF: Unexpected read of 1 bytes to 0xfffecf00\n"},
        {DSP + 0x00, 4, false, "omapMiscPrvDspClkmMemAccessF: Unexpected read of 4 bytes to 0xe1008000\n"},
        {MPUI + 0x00, 1, true, "omapMiscPrvMpuiMemAccessF: Unexpected write of 1 bytes to 0xfffec900\n"},
        {ULPD + 0x26, 2, false, "omapUlpdPrvMemAccessF: Unexpected read of 2 bytes to 0xfffe0826\n"},
    };
    for (const Refused& c : cases) {
        // Serves as the data for a write and the destination for a read.
        uint32_t v = 0;
        const std::string err =
            stderrOf([&] { EXPECT_FALSE(r.tryAccess(c.pa, c.size, c.write, &v)) << std::hex << c.pa; });
        EXPECT_EQ(err, c.line) << std::hex << c.pa;
    }
}

TEST(OmapMiscDeathTest, ResetRequestStopsTheEmulation)
{
    // The child process re-executes the test binary instead of continuing from a fork of this one.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // Bit 0 and bit 3 are tried separately, as each must suffice alone.
    for (uint32_t v : {0x0001u, 0x0008u}) {
        // The rig is built inside the statement, so it lives in the child that dies. The anchors
        // reject any further output around the message.
        EXPECT_DEATH(
            {
                OmapRig r;
                r.wr(CLK + 0x10, v, 2);
            },
            "^MPU has reset itself\n$")
            << v;
    }
}

}  // namespace
