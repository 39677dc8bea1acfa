// The S3C24xx interrupt controller between the units' lines and the CPU's
// inputs: the one latched IRQ source, FIQ steering and the folded
// sub-sources.
#include "CPU.h"
#include "s3c24xx_IC.h"
#include "s3c_harness.h"

#include <gtest/gtest.h>

namespace {

constexpr uint32_t SRCPND = S3C24XX_IC_BASE + 0x00;
constexpr uint32_t INTMOD = S3C24XX_IC_BASE + 0x04;
constexpr uint32_t INTMSK = S3C24XX_IC_BASE + 0x08;
constexpr uint32_t PRIORITY = S3C24XX_IC_BASE + 0x0C;
constexpr uint32_t INTPND = S3C24XX_IC_BASE + 0x10;
constexpr uint32_t INTOFFSET = S3C24XX_IC_BASE + 0x14;
constexpr uint32_t SUBSRCPND = S3C24XX_IC_BASE + 0x18;
constexpr uint32_t INTSUBMSK = S3C24XX_IC_BASE + 0x1C;

// The member initializer boots a fresh SoC for each test before SetUp runs, so SetUp already has a
// controller whose lines it can drop.
class S3cIc : public testing::Test {
protected:
    SoC* soc = s3cBoot();
    void line(uint8_t n, bool raise) { socIcInt(soc->ic, n, raise); }
    uint32_t rd(uint32_t pa) { return s3cRead(soc, pa); }
    void wr(uint32_t pa, uint32_t v) { s3cWrite(soc, pa, v); }
    int irqs() const { return soc->cpu->waitingIrqs; }
    int fiqs() const { return soc->cpu->waitingFiqs; }
    // Sources that the GPIO unit's reset state raises (EINT0-5, all inputs
    // low in low-level mode) are cleared and masked out of the way first.
    void SetUp() override
    {
        for (uint8_t n = 0; n < 6; n++)
            line(n, false);
    }
};

TEST_F(S3cIc, ResetValues)
{
    // Zero only because SetUp has dropped the six EINT lines.
    EXPECT_EQ(rd(SRCPND), 0u);
    EXPECT_EQ(rd(INTMOD), 0u);
    EXPECT_EQ(rd(INTMSK), 0xFFFFFFFFu);
    EXPECT_EQ(rd(PRIORITY), 0x7Fu);
    EXPECT_EQ(rd(INTPND), 0u);
    EXPECT_EQ(rd(INTOFFSET), 0xFFu);
    EXPECT_EQ(rd(SUBSRCPND), 0u);
    EXPECT_EQ(rd(INTSUBMSK), 0xFFFFu);
    EXPECT_EQ(irqs(), 0);
    EXPECT_EQ(fiqs(), 0);
}

// The lowest pending source is latched and stays so until its INTPND bit is
// written; then the next one is latched at once and the input stays up.
TEST_F(S3cIc, LowestSourceIsLatchedUntilReleasedThroughIntpnd)
{
    // A set mask bit holds a source back, so the complement lets just 3 and 10 through.
    wr(INTMSK, ~(1u << 3 | 1u << 10));
    // Raised first on purpose: 10 takes the free latch, and the lower-numbered 3 then has to wait.
    // Number order counts only when a new source is chosen.
    line(10, true);
    line(3, true);
    EXPECT_EQ(rd(INTOFFSET), 10u) << "the first candidate was latched at once";
    EXPECT_EQ(rd(INTPND), 1u << 10);
    wr(INTPND, 1u << 10);
    EXPECT_EQ(rd(INTOFFSET), 3u) << "the release latches the lowest pending source";
    EXPECT_EQ(rd(INTPND), 0x8u);
    EXPECT_EQ(irqs(), 1);
    // Source 10 is still pending after its release, so it is cleared here and raised anew, while 3
    // holds the latch.
    wr(SRCPND, 1u << 10);
    line(10, true);
    wr(SRCPND, 1u << 3);
    EXPECT_EQ(rd(INTOFFSET), 3u) << "clearing the pending bit alone releases nothing";
    EXPECT_EQ(irqs(), 1);
    wr(INTPND, 1u << 4);
    EXPECT_EQ(rd(INTOFFSET), 3u) << "another bit releases nothing";
    wr(INTPND, 1u << 3);
    EXPECT_EQ(rd(INTOFFSET), 10u) << "source 10 was raised again meanwhile";
    EXPECT_EQ(irqs(), 1) << "the input stays up while work remains";
    // SRCPND goes first: releasing the latch while bit 10 is still pending would latch source 10
    // again at once.
    wr(SRCPND, 1u << 10);
    wr(INTPND, 1u << 10);
    EXPECT_EQ(rd(INTOFFSET), 0xFFu);
    EXPECT_EQ(rd(INTPND), 0u);
    EXPECT_EQ(irqs(), 0);
}

TEST_F(S3cIc, MaskedSourceWaitsInSrcpndUntilUnmasked)
{
    // Reset leaves every source masked, so the request shows in SRCPND but reaches neither the
    // latch nor the CPU.
    line(S3C24XX_I_TIMER0, true);
    EXPECT_EQ(rd(SRCPND), 1u << 10);
    EXPECT_EQ(rd(INTOFFSET), 0xFFu);
    EXPECT_EQ(irqs(), 0);
    wr(INTMSK, ~(1u << 10));
    EXPECT_EQ(rd(INTOFFSET), 10u);
    EXPECT_EQ(irqs(), 1);
    wr(INTMSK, 0xFFFFFFFF);
    EXPECT_EQ(rd(INTOFFSET), 10u) << "masking does not release the latch";
}

TEST_F(S3cIc, IntmodSteersToFiqWhichTheMaskDoesNotHold)
{
    wr(INTMOD, 1u << 10);
    line(S3C24XX_I_TIMER0, true);
    EXPECT_EQ(fiqs(), 1) << "INTMSK still masks everything";
    EXPECT_EQ(irqs(), 0);
    // Unmasks everything, so that only the INTMOD bit can be what keeps source 10 out of the IRQ
    // latch.
    wr(INTMSK, 0);
    EXPECT_EQ(rd(INTOFFSET), 0xFFu) << "a FIQ source is never latched";
    EXPECT_EQ(irqs(), 0);
    // Clearing the pending bit is enough to drop the FIQ input; with nothing latched, no INTPND
    // write is needed.
    wr(SRCPND, 1u << 10);
    EXPECT_EQ(fiqs(), 0);
}

TEST_F(S3cIc, SubSourcesShowAsTheirMainSource)
{
    line(S3C24XX_I_ADC, true);
    // Sources from 32 up sit in SUBSRCPND at bit n - 32, so the ADC's 42 shows as bit 10.
    EXPECT_EQ(rd(SUBSRCPND), 1u << 10);
    EXPECT_EQ(rd(SRCPND) >> 31, 0u) << "masked in INTSUBMSK";
    wr(INTSUBMSK, 0xFFFF & ~(1u << 10));
    EXPECT_EQ(rd(SRCPND) >> 31, 1u);
    wr(SRCPND, 1u << 31);
    EXPECT_EQ(rd(SRCPND) >> 31, 1u) << "back at once while the sub-source is pending";
    // The sub-source has to be cleared before its main source; the other way round, bit 31 would
    // be set again as just shown.
    wr(SUBSRCPND, 1u << 10);
    wr(SRCPND, 1u << 31);
    EXPECT_EQ(rd(SRCPND), 0u);

    struct Fold {
        uint8_t sub, main;
    };
    // The first and last sub-source of each group, to catch a range that is off by one: 32-34 go
    // to 28, 35-37 to 23, 38-40 to 15 and 41-42 to 31.
    const Fold folds[] = {{32, 28}, {34, 28}, {35, 23}, {37, 23}, {38, 15}, {40, 15}, {41, 31}, {42, 31}};
    wr(INTSUBMSK, 0);
    for (const Fold& f : folds) {
        line(f.sub, true);
        // Compares the whole register, so a sub-source that also set some other main source would
        // fail; 35, for example, must give 1 << 23 alone.
        EXPECT_EQ(rd(SRCPND), 1u << f.main) << int(f.sub);
        // Dropping the line takes the main source away too, without a write to either pending
        // register, which leaves the next pair a clean start.
        line(f.sub, false);
        EXPECT_EQ(rd(SRCPND), 0u) << int(f.sub);
    }
}

// Sources 6 and 9 follow sub-sources on the S3C2440 only.
TEST_F(S3cIc, CameraAndWatchdogSourcesFoldOnTheS3c2440Only)
{
    wr(INTSUBMSK, 0);
    line(9, true);
    EXPECT_EQ(rd(SRCPND) >> 9 & 1, kIs2440 ? 0u : 1u);
    // Dropped again so that the next reading of bit 9 can come from the watchdog's sub-source
    // alone.
    line(9, false);
    line(S3C2440_I_WDT, true);
    EXPECT_EQ(rd(SRCPND) >> 9 & 1, kIs2440 ? 1u : 0u);
    line(S3C2440_I_WDT, false);
    line(S3C2440_I_CAM_C, true);
    EXPECT_EQ(rd(SRCPND) >> 6 & 1, kIs2440 ? 1u : 0u);
}

TEST_F(S3cIc, OnlyWordAccessesAndNoWriteToIntoffset)
{
    uint32_t v = 0;
    // Goes through s3cTryAccess because a refusal on the ordinary write path would stop the
    // emulation instead of returning false.
    EXPECT_FALSE(s3cTryAccess(soc, INTOFFSET, 4, true, &v));
    // Capturing starts after the refused write, so the expected text covers the halfword read
    // alone.
    testing::internal::CaptureStderr();
    EXPECT_FALSE(s3cTryAccess(soc, INTMSK, 2, false, &v));
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "socIcPrvMemAccessF: Unexpected read of 2 bytes to 0x4a000008\n");
}

}  // namespace
