// The OMAP interrupt controller's two levels between the units' lines and
// the CPU's inputs.
#include "machine.h"
#include "omap_IC.h"
#include "omap_harness.h"

#include <gtest/gtest.h>

namespace {

// Bits of a source's ILR: bit 1 makes it level-sensitive rather than edge-triggered, and bit 0
// sends it to the FIQ contest instead of the IRQ one.
constexpr uint32_t LEVEL = 0x02, FIQ = 0x01;
constexpr uint32_t NONE = 0xF000000F;

// Builds an ILR value with the priority from bit 2 up, where a larger number wins: ilr(1, FIQ) is
// 0x05. Leaving `bits` out gives an edge-triggered IRQ source.
uint32_t ilr(unsigned prio, uint32_t bits = 0)
{
    return prio << 2 | bits;
}

class OmapIc : public testing::Test {
protected:
    OmapRig r;
    void line(uint8_t n, bool raise) { socIcInt(r.soc->ic, n, raise); }
    // The read acknowledges a winning edge source, so two calls in a row can give different
    // answers and the order of the expectations matters.
    uint32_t sirIrq(uint32_t level = IC1) { return r.rd(level + IC_SIR_IRQ); }
    void setIlr(uint32_t level, unsigned src, uint32_t v) { r.wr(level + IC_ILR0 + 4 * src, v); }
};

TEST_F(OmapIc, ResetSensitivityOfLevelOne)
{
    for (unsigned src = 0; src < 32; src++) {
        const bool level = src < 16 && src != 3 && src != 4 && src != 5;
        EXPECT_EQ(r.rd(IC1 + IC_ILR0 + 4 * src), level ? LEVEL : 0) << "source " << src;
        EXPECT_EQ(r.rd(IC2 + IC_ILR0 + 4 * src), 0u) << "level-2 source " << src;
    }
    EXPECT_EQ(r.rd(IC1 + IC_MIR), 0u) << "nothing masked";
}

TEST_F(OmapIc, HighestPriorityWinsAndTheLowerNumberAmongEquals)
{
    r.wr(IC1 + IC_MIR, 0);
    setIlr(IC1, 20, ilr(3));
    setIlr(IC1, 22, ilr(3));
    setIlr(IC1, 24, ilr(2));
    // Raised in the reverse of the expected order, so that order of arrival cannot explain the
    // result.
    for (uint8_t src : {24, 22, 20})
        line(src, true);
    // Three pending sources still raise the CPU's input just once, and it stays up until the last
    // of them is acknowledged.
    EXPECT_EQ(r.irqs(), 1);
    EXPECT_EQ(sirIrq(), 20u);
    // Reading acknowledged edge source 20 alone: the others stay.
    EXPECT_EQ(r.itr1(), 1u << 22 | 1u << 24);
    EXPECT_EQ(sirIrq(), 22u);
    EXPECT_EQ(sirIrq(), 24u);
    EXPECT_EQ(r.itr1(), 0u);
    EXPECT_EQ(sirIrq(), NONE);
    EXPECT_EQ(r.irqs(), 0);
}

TEST_F(OmapIc, MaskHoldsSourcesBackAndSirShowsNothing)
{
    r.wr(IC1 + IC_MIR, 0xFFFFFFFF);
    line(OMAP_I_TIMER_1, true);
    EXPECT_EQ(r.irqs(), 0);
    EXPECT_EQ(sirIrq(), NONE);
    EXPECT_EQ(r.itr1(), 1u << OMAP_I_TIMER_1) << "still pending";
    // Unmasking alone raises the input: the source was latched while masked and needs no new edge.
    r.wr(IC1 + IC_MIR, ~(1u << OMAP_I_TIMER_1));
    EXPECT_EQ(r.irqs(), 1);
    EXPECT_EQ(sirIrq(), uint32_t(OMAP_I_TIMER_1));
    EXPECT_EQ(r.irqs(), 0);
}

TEST_F(OmapIc, EdgeSourcesLatchAndLevelSourcesFollowTheirLine)
{
    line(OMAP_I_TIMER_2, true);  // edge from reset
    line(OMAP_I_TIMER_2, false);
    line(OMAP_I_GPIO, true);  // level from reset
    line(OMAP_I_GPIO, false);
    EXPECT_EQ(r.itr1(), 1u << OMAP_I_TIMER_2);

    line(OMAP_I_GPIO, true);
    EXPECT_EQ(sirIrq(), uint32_t(OMAP_I_GPIO)) << "priority 0 everywhere: the lower number";
    EXPECT_EQ(r.itr1() >> OMAP_I_GPIO & 1, 1u) << "reading does not acknowledge a level source";
    // The line has to fall first; while it is up, the level source would keep winning over the
    // timer.
    line(OMAP_I_GPIO, false);
    EXPECT_EQ(sirIrq(), uint32_t(OMAP_I_TIMER_2));
    EXPECT_EQ(r.itr1(), 0u);
}

TEST_F(OmapIc, ItrWritesClearAndIsrSetsEdgeSourcesOnly)
{
    r.wr(IC1 + IC_MIR, 0xFFFFFFFF);
    r.wr(IC1 + IC_ISR, 1u << 30 | 1u << 14 | 1u << 3);
    EXPECT_EQ(r.itr1(), 1u << 30 | 1u << 3) << "source 14 is level-sensitive";
    EXPECT_EQ(r.rd(IC1 + IC_ISR), 0u);
    // A 0 bit clears and a 1 bit leaves the source alone, so this drops source 3 and keeps 30.
    r.wr(IC1 + IC_ITR, ~(1u << 3));
    EXPECT_EQ(r.itr1(), 1u << 30);
    // Seven bits are kept: the two flags and a five-bit priority, which therefore ends at 31.
    r.wr(IC1 + IC_ILR0 + 4 * 7, 0xFF);
    EXPECT_EQ(r.rd(IC1 + IC_ILR0 + 4 * 7), 0x7Fu);
}

TEST_F(OmapIc, FiqContestDrivesTheFiqInput)
{
    // Source 27 has the higher priority, yet both inputs go up, because FIQ and IRQ sources
    // compete separately.
    setIlr(IC1, 26, ilr(1, FIQ));
    setIlr(IC1, 27, ilr(5));
    line(26, true);
    line(27, true);
    EXPECT_EQ(r.fiqs(), 1);
    EXPECT_EQ(r.irqs(), 1);
    EXPECT_EQ(r.rd(IC1 + IC_SIR_FIQ), 26u);
    EXPECT_EQ(r.fiqs(), 0);
    EXPECT_EQ(r.irqs(), 1);
}

// Level 2's IRQ winner holds level-1 source 0 (level-sensitive, priority 0)
// up; its FIQ output reaches nothing.
TEST_F(OmapIc, LevelTwoFeedsLevelOneSourceZero)
{
    setIlr(IC2, OMAP_I_TIMER32K - 32, ilr(0, FIQ));
    line(OMAP_I_TIMER32K, true);
    // This read also acknowledges the timer, leaving level 2 empty before the RTC tick is raised.
    EXPECT_EQ(r.rd(IC2 + IC_SIR_FIQ), uint32_t(OMAP_I_TIMER32K - 32));
    EXPECT_EQ(r.fiqs(), 0);
    EXPECT_EQ(r.irqs(), 0);

    r.wr(IC1 + IC_MIR, 1);
    line(OMAP_I_RTC_TICK, true);
    EXPECT_EQ(r.itr1(), 1u) << "level 1 sees level 2's IRQ";
    EXPECT_EQ(r.irqs(), 0) << "behind level 1's mask";
    r.wr(IC1 + IC_MIR, 0);
    EXPECT_EQ(r.irqs(), 1);
    // Source 0 is level-sensitive, so this read does not drop it; the level-2 read that follows
    // does.
    EXPECT_EQ(sirIrq(), 0u);
    EXPECT_EQ(sirIrq(IC2), uint32_t(OMAP_I_RTC_TICK - 32));
    EXPECT_EQ(r.itr1(), 0u) << "acknowledging level 2 drops source 0";
    EXPECT_EQ(r.irqs(), 0);
}

TEST_F(OmapIc, RegistersBeyondTheMapAndWrongSizesAreRefused)
{
    uint32_t v = 0;
    for (uint32_t off : {0x08u, 0x0Cu, 0xA0u, 0xFCu})
        EXPECT_FALSE(r.tryAccess(IC1 + off, 4, false, &v)) << off;
    EXPECT_FALSE(r.tryAccess(IC2 + IC_SIR_IRQ, 4, true, &v));
    EXPECT_EQ(r.rd(IC1 + IC_MIR + 2), 0u) << "the two low address bits are not looked at";
    const std::string err = stderrOf([&] { EXPECT_FALSE(r.tryAccess(IC1 + IC_MIR, 2, false, &v)); });
    EXPECT_EQ(err, "socIcPrvMemAccessF: Unexpected read of 2 bytes to 0xfffecb04\n");
}

TEST(OmapIcDeathTest, SourceAbove63StopsTheEmulation)
{
    // The threadsafe style runs the test afresh in a child process, and the rig is built inside
    // the statement so that it belongs to the child that dies.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_DEATH(
        {
            OmapRig r;
            socIcInt(r.soc->ic, 64, true);
        },
        "^irq 64 doesn't exist\n$");
}

}  // namespace
