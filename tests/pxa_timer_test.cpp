// The PXA OS timer and RTC, ticked directly and read over the bus.
#include "pxa_IC.h"
#include "pxa_RTC.h"
#include "pxa_TIMR.h"
#include "pxa_harness.h"

#include <gtest/gtest.h>

namespace {

constexpr uint32_t OSMR0 = PXA_TIMR_BASE + 0x00;
constexpr uint32_t OSCR = PXA_TIMR_BASE + 0x10;
constexpr uint32_t OSSR = PXA_TIMR_BASE + 0x14;
constexpr uint32_t OWER = PXA_TIMR_BASE + 0x18;
constexpr uint32_t OIER = PXA_TIMR_BASE + 0x1C;
constexpr uint32_t RCNR = PXA_RTC_BASE + 0x00;
constexpr uint32_t RTAR = PXA_RTC_BASE + 0x04;
constexpr uint32_t RTSR = PXA_RTC_BASE + 0x08;
constexpr uint32_t RTTR = PXA_RTC_BASE + 0x0C;
constexpr uint32_t ICPR = PXA_IC_BASE + 0x10;

// The match registers reset to 0 like the counter; the tests start the
// counter elsewhere so that nothing matches before they ask.
class PxaTime : public testing::Test {
protected:
    SoC* soc = pxaBoot(2);
    void SetUp() override { wr(OSCR, 1000); }
    uint32_t rd(uint32_t pa) { return pxaRead(soc, pa); }
    void wr(uint32_t pa, uint32_t v) { pxaWrite(soc, pa, v); }
    void tick(unsigned n = 1)
    {
        while (n--)
            pxaTimrTick(soc->tmr);
    }
    void second() { pxaRtcUpdate(soc->rtc); }
    bool line(uint8_t n) { return rd(ICPR) >> n & 1; }
};

TEST_F(PxaTime, EachMatchRegisterRaisesItsLineUntilCleared)
{
    wr(OIER, 0xF);
    for (unsigned i = 0; i < 4; i++) {
        SCOPED_TRACE(i);
        wr(OSMR0 + 4 * i, rd(OSCR) + 1);
        tick();
        EXPECT_EQ(rd(OSSR), 1u << i);
        EXPECT_TRUE(line(PXA_I_TIMR0 + i));
        tick(5);
        EXPECT_TRUE(line(PXA_I_TIMR0 + i)) << "held until the guest clears it";
        wr(OSSR, 1u << i);
        EXPECT_EQ(rd(OSSR), 0u);
        EXPECT_FALSE(line(PXA_I_TIMR0 + i));
    }
}

TEST_F(PxaTime, DisabledMatchLeavesNoStatus)
{
    wr(OSMR0, rd(OSCR) + 1);
    tick();
    EXPECT_EQ(rd(OSSR), 0u);
    wr(OIER, 1);
    EXPECT_EQ(rd(OSSR), 1u) << "enabling compares at once, and the counter is still on the match";
    wr(OIER, 0);
    wr(OSSR, 1);
    tick();
    wr(OIER, 1);
    EXPECT_EQ(rd(OSSR), 0u) << "the counter has moved past the match";
    wr(OIER, 2);
    wr(PXA_TIMR_BASE + 0x04, rd(OSCR));
    EXPECT_EQ(rd(OSSR), 2u) << "a match register write compares at once";
}

TEST_F(PxaTime, CounterWriteDoesNotCompareAndCountingWraps)
{
    wr(OIER, 1);
    wr(OSMR0, 500);
    wr(OSCR, 500);
    EXPECT_EQ(rd(OSSR), 0u);
    wr(OSCR, 0xFFFFFFFF);
    wr(OSMR0, 0);
    tick();
    EXPECT_EQ(rd(OSCR), 0u);
    EXPECT_EQ(rd(OSSR), 1u);
}

// The tick counts down to the next count that can match; every write that
// moves a match register, the counter or the enables must move that point.
TEST_F(PxaTime, MatchesComeAtTheirCountsWhateverWasWrittenBetween)
{
    const uint32_t c = rd(OSCR);
    wr(OIER, 3);
    wr(OSMR0, c + 10);
    wr(PXA_TIMR_BASE + 0x04, c + 3);
    tick(2);
    EXPECT_EQ(rd(OSSR), 0u);
    tick();
    EXPECT_EQ(rd(OSSR), 2u) << "the nearer register first";
    tick(6);
    EXPECT_EQ(rd(OSSR), 2u);
    tick();
    EXPECT_EQ(rd(OSSR), 3u) << "then the farther";

    tick();  // a status bit cleared on its match count would be set again
    wr(OSSR, 3);
    wr(OIER, 1);
    wr(OSMR0, c + 1000);
    wr(PXA_TIMR_BASE + 0x04, c + 20);
    wr(OSCR, c + 998);
    tick(2);
    EXPECT_EQ(rd(OSSR), 1u) << "a counter moved forward reaches the match sooner";
    tick();
    wr(OSSR, 1);
    wr(OSCR, c + 15);
    wr(OIER, 3);
    tick(5);
    EXPECT_EQ(rd(OSSR), 2u) << "a register enabled later matches at its count";

    tick();
    wr(OSSR, 3);
    wr(OSCR, 0xFFFFFFF0);
    wr(OSMR0, 5);
    tick(0x15);
    EXPECT_EQ(rd(OSSR), 1u) << "across the counter's wrap";
}

// Between accesses the counter is the count at a known turn plus the ticks
// since, on the turns that are multiples of 8; the run loop's turn counter
// wraps at 2^32, and the ticks and the match's turn go on across the wrap.
// A match out of reach still brings an event within 2^30 turns, which
// changes nothing but keeps the known turn near.
TEST_F(PxaTime, CountAndMatchTurnFollowTheRunLoopsTurnsAcrossTheirWrap)
{
    constexpr uint32_t START = 0xFFFFFFF3;
    pxaTimrRestartTurns(soc->tmr, START);
    soc->clock.base = START;
    EXPECT_EQ(rd(OSCR), 1000u);
    wr(OIER, 3);
    wr(OSMR0, 1003);
    wr(PXA_TIMR_BASE + 0x04, 999);
    EXPECT_EQ(pxaTimrEventTurn(soc->tmr), 8u) << "the third tick: turns 2^32 - 8, 2^32 and 2^32 + 8";
    for (uint32_t turn = START; turn != 8; turn++) {
        soc->clock.base = turn;
        ASSERT_EQ(rd(OSCR), 1000 + (turn - 0xFFFFFFF0) / 8) << turn;
    }
    soc->clock.base = 8;
    EXPECT_EQ(rd(OSSR), 0u);
    pxaTimrEvent(soc->tmr);
    EXPECT_EQ(rd(OSSR), 1u);
    EXPECT_TRUE(line(PXA_I_TIMR0));

    soc->clock.base = 16;  // cleared on the match count, it would be set again
    wr(OSSR, 1);
    const uint32_t far = pxaTimrEventTurn(soc->tmr);
    EXPECT_EQ(far, 16u + (1u << 30)) << "OSMR1 is 2^32 - 5 counts away";
    soc->clock.base = far;
    pxaTimrEvent(soc->tmr);
    EXPECT_EQ(rd(OSSR), 0u);
    EXPECT_EQ(rd(OSCR), 1004u + (1u << 27));
    EXPECT_EQ(pxaTimrEventTurn(soc->tmr), far + (1u << 30));
}

TEST_F(PxaTime, WatchdogEnableIsRefused)
{
    uint32_t v = 1;
    EXPECT_FALSE(pxaTryAccess(soc, OWER, 4, true, &v));
    wr(OWER, 0);
    wr(OWER, 2);
    EXPECT_EQ(rd(OWER), 2u);
}

TEST_F(PxaTime, TimerRegistersKeepTheirWidthAndUnmodelledOnesReadZero)
{
    wr(OIER, 0x1FF);
    EXPECT_EQ(rd(OIER), 0xFFu);
    for (uint32_t off : {0x20u, 0x40u, 0x80u, 0xC0u, 0xFFFCu}) {
        wr(PXA_TIMR_BASE + off, 0x12345678);
        EXPECT_EQ(rd(PXA_TIMR_BASE + off), 0u) << std::hex << off;
    }
}

TEST_F(PxaTime, WrongSizesAreRefusedWithTheirLines)
{
    uint8_t b = 0;
    testing::internal::CaptureStderr();
    EXPECT_FALSE(pxaTryAccess(soc, OSCR, 1, false, &b));
    EXPECT_FALSE(pxaTryAccess(soc, RCNR, 1, true, &b));
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "pxaTimrPrvMemAccessF: Unexpected read of 1 bytes to 0x40a00010\n"
              "pxaRtcPrvMemAccessF: Unexpected write of 1 bytes to 0x40900000\n");
}

TEST_F(PxaTime, HzStatusFollowsItsEnable)
{
    wr(RTSR, 0x08);
    second();
    EXPECT_EQ(rd(RCNR), 1u);
    EXPECT_EQ(rd(RTSR), 0x0Au);
    EXPECT_TRUE(line(PXA_I_RTC_HZ));
    wr(RTSR, 0x0A);
    EXPECT_EQ(rd(RTSR), 0x08u) << "HZ cleared, HZE kept";
    EXPECT_FALSE(line(PXA_I_RTC_HZ));
    second();
    EXPECT_TRUE(line(PXA_I_RTC_HZ));
    wr(RTSR, 0x02);
    EXPECT_EQ(rd(RTSR), 0u) << "bits 2-7 take the written value";
    second();
    EXPECT_FALSE(line(PXA_I_RTC_HZ));
}

TEST_F(PxaTime, AlarmComesOnTheMatchingSecond)
{
    wr(RTSR, 0x04);
    wr(RTAR, rd(RCNR) + 2);
    second();
    EXPECT_FALSE(line(PXA_I_RTC_ALM));
    second();
    EXPECT_EQ(rd(RTSR), 0x05u);
    EXPECT_TRUE(line(PXA_I_RTC_ALM));
    EXPECT_FALSE(line(PXA_I_RTC_HZ));
    wr(RTSR, 0x01);
    EXPECT_FALSE(line(PXA_I_RTC_ALM));
}

TEST_F(PxaTime, CounterWrittenByTheGuestIsNoticedAtTheNextUpdate)
{
    wr(RTSR, 0x0C);
    wr(RTAR, 100);
    wr(RCNR, 100);
    EXPECT_EQ(rd(RTSR), 0x0Cu);
    wr(RTAR, 100);
    EXPECT_EQ(rd(RTSR), 0x0Fu) << "noticed as a new second matching the alarm";
    EXPECT_TRUE(line(PXA_I_RTC_ALM));
    EXPECT_TRUE(line(PXA_I_RTC_HZ));
}

TEST_F(PxaTime, TrimRegisterLocksItself)
{
    EXPECT_EQ(rd(RTTR), 0x7FFFu);
    wr(RTTR, 0x1234);
    EXPECT_EQ(rd(RTTR), 0x1234u);
    wr(RTTR, 0x80005678);
    wr(RTTR, 0);
    EXPECT_EQ(rd(RTTR), 0x80005678u);
    EXPECT_EQ(rd(PXA_RTC_BASE + 0x10), 0u);
}

}  // namespace
