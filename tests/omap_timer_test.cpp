// The OMAP MPU timers, the 32 kHz timer and the watchdog, ticked by hand:
// their periods, reloads, interrupts and the watchdog's modes.
#include "machine.h"
#include "omap_32kTMR.h"
#include "omap_IC.h"
#include "omap_TMR.h"
#include "omap_WDT.h"
#include "omap_harness.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

constexpr uint32_t TMR1 = OMAP_TMRS_BASE, CNTL = 0x00, LOAD = 0x04, READ = 0x08;
constexpr uint32_t CKCTL = 0xFFFECE00;
constexpr uint32_t ST = 1, AR = 2;
constexpr uint32_t TVR = OMAP_32kTMR_BASE + 0x00, TCR = OMAP_32kTMR_BASE + 0x04, CR = OMAP_32kTMR_BASE + 0x08;
constexpr uint32_t WDT_CNTL = OMAP_WDT_BASE + 0x00, WDT_LOAD = OMAP_WDT_BASE + 0x04, WDT_MODE = OMAP_WDT_BASE + 0x08;

// GoogleTest builds a new fixture, and with it a new rig, for each test, so each one starts from
// the reset state. No test here enters the run loop: a timer moves only when its periodic function
// is called, which makes the expected call numbers exact.
class OmapTimers : public testing::Test {
protected:
    OmapRig r;

    // The calls (from 1) among the next `calls` after which `tick` pulsed
    // source `src`, an edge source of level 1 or 2.
    template <typename F>
    std::vector<unsigned> pulses(unsigned calls, uint8_t src, F tick)
    {
        // Sources 0 to 31 sit on the first controller level, those from 32 on the second, where
        // source s has bit s - 32.
        const uint32_t level = src < 32 ? IC1 : IC2;
        const uint32_t bit = 1u << (src % 32);
        std::vector<unsigned> at;
        // The numbering restarts at 1 with every call of this function, but the timer keeps its
        // count. Expected lists are simple multiples of the period only if the calls before ended
        // on a whole period.
        for (unsigned i = 1; i <= calls; i++) {
            tick();
            if (r.rd(level + IC_ITR) & bit) {
                at.push_back(i);
                // A zero bit written to ITR clears that source, a one leaves it alone. Without
                // this the first pulse would stay latched and be reported again for every later
                // call.
                r.wr(level + IC_ITR, ~bit);
            }
        }
        return at;
    }
    std::vector<unsigned> tmr1Pulses(unsigned calls)
    {
        return pulses(calls, OMAP_I_TIMER_1, [&] { omapTmrPeriodic(r.soc->tmr[0]); });
    }
    std::vector<unsigned> wdtPulses(unsigned calls)
    {
        return pulses(calls, OMAP_I_WDT, [&] { omapWdtPeriodic(r.soc->wdt); });
    }
    void wdtToTimerMode()
    {
        // The order matters: 0xF5 arms the disable sequence and 0xA0 completes it. Another second
        // value stops the emulation, as the death test below shows with 0xA1.
        r.wr(WDT_MODE, 0x00F5, 2);
        r.wr(WDT_MODE, 0x00A0, 2);
    }
};

TEST_F(OmapTimers, MpuTimerAtCpuSpeedAndAnEighthOfIt)
{
    r.wr(TMR1 + LOAD, 0);
    r.wr(TMR1 + CNTL, ST | AR);  // selector 0: a count per two ticks
    // A period is the load value plus one counts, since the timer expires on the step after 0.
    // Load 0 therefore gives one count, two ticks.
    EXPECT_EQ(tmr1Pulses(10), (std::vector<unsigned>{2, 4, 6, 8, 10}));
    r.wr(CKCTL, 0x2000);
    // The same single count now takes 8 x 2 = 16 ticks. The ten calls before ended on an expiry,
    // so the first pulse comes after a full period.
    EXPECT_EQ(tmr1Pulses(48), (std::vector<unsigned>{16, 32, 48}));
    r.wr(CKCTL, 0x3000);
    r.wr(TMR1 + LOAD, 2);
    // The load value is taken when ST goes from 0 to 1. Without the stop the running timer would
    // not start afresh from 2.
    r.wr(TMR1 + CNTL, 0);
    r.wr(TMR1 + CNTL, ST | AR | 7 << 2);  // selector 7: 256 ticks a count
    // Load 2 makes three counts of 2 << 7 = 256 ticks, so the one pulse falls on the last call,
    // 768.
    EXPECT_EQ(tmr1Pulses(3 * 256), (std::vector<unsigned>{3 * 256}));
}

TEST_F(OmapTimers, MpuTimerStopsWithoutReloadAndRestartsFromTheLoadValue)
{
    r.wr(TMR1 + LOAD, 3);
    r.wr(TMR1 + CNTL, ST);
    EXPECT_EQ(r.rd(TMR1 + READ), 3u);
    // Four counts of two ticks give 8. Twenty calls would also hold a second expiry at 16 if the
    // timer had reloaded.
    EXPECT_EQ(tmr1Pulses(20), (std::vector<unsigned>{8}));
    EXPECT_EQ(r.rd(TMR1 + CNTL), 0u) << "ST cleared at expiry";
    EXPECT_EQ(r.rd(TMR1 + READ), 0u);
    r.wr(TMR1 + LOAD, 5);
    EXPECT_EQ(r.rd(TMR1 + READ), 0u) << "the load register alone changes nothing";
    r.wr(TMR1 + CNTL, 0xFF);
    // Only the low seven bits of the control register are kept.
    EXPECT_EQ(r.rd(TMR1 + CNTL), 0x7Fu);
    EXPECT_EQ(r.rd(TMR1 + READ), 5u);
    r.wr(TMR1 + CNTL, 0x7F);
    EXPECT_EQ(r.rd(TMR1 + READ), 5u) << "ST already set: no reload";
    // The other two timers are alike, at their own addresses and sources.
    r.wr(OMAP_TMRS_BASE + 0x200 + LOAD, 0);
    r.wr(OMAP_TMRS_BASE + 0x200 + CNTL, ST);
    EXPECT_EQ(pulses(2, OMAP_I_TIMER_3, [&] { omapTmrPeriodic(r.soc->tmr[2]); }), std::vector<unsigned>{2});
}

TEST_F(OmapTimers, MpuTimerRefusals)
{
    uint32_t v = 0;
    // The load register cannot be read, the count cannot be written, and offset 0x0C holds no
    // register.
    EXPECT_FALSE(r.tryAccess(TMR1 + LOAD, 4, false, &v));
    EXPECT_FALSE(r.tryAccess(TMR1 + READ, 4, true, &v));
    EXPECT_FALSE(r.tryAccess(TMR1 + 0x0C, 4, false, &v));
    const std::string err = stderrOf([&] { EXPECT_FALSE(r.tryAccess(TMR1 + 0x100, 2, false, &v)); });
    EXPECT_EQ(err, "omapTmrPrvMemAccessF: Unexpected read of 2 bytes to 0xfffec600\n");
}

TEST_F(OmapTimers, ThirtyTwoKilohertzTimer)
{
    EXPECT_EQ(r.rd(CR), 0x08u);
    EXPECT_EQ(r.rd(TVR), 0xFFFFFFu);
    // A halfword write replaces the whole value instead of merging: the upper byte of 0xFFFFFF
    // reads back as 0. The full-word write below shows the cut to 24 bits.
    r.wr(TVR, 0xFFFF, 2);
    EXPECT_EQ(r.rd(TVR), 0x00FFFFu);
    r.wr(TVR, 0xFFFFFFFF);
    EXPECT_EQ(r.rd(TVR), 0xFFFFFFu);

    r.wr(TVR, 1);
    r.wr(CR, 0x0F);  // start, load, interrupt, auto-reload
    EXPECT_EQ(r.rd(CR), 0x0Du) << "the load request is not kept";
    EXPECT_EQ(r.rd(TCR), 1u);
    auto tick = [&] { omap32kTmrPeriodic(r.soc->tmr32k); };
    // Each call is one count here, with no divider, so a load value of 1 expires every 1 + 1 = 2
    // calls.
    EXPECT_EQ(pulses(6, OMAP_I_TIMER32K, tick), (std::vector<unsigned>{2, 4, 6}));
    r.wr(CR, 0x05);  // no auto-reload: stops at the next expiry
    // The last pulse above reloaded 1, so one more expiry comes after two calls. It clears the
    // start bit, and 0x05 reads back as 0x04.
    EXPECT_EQ(pulses(6, OMAP_I_TIMER32K, tick), (std::vector<unsigned>{2}));
    EXPECT_EQ(r.rd(CR), 0x04u);
    r.wr(TVR, 7);
    r.wr(CR, 0x06);  // a load request without starting
    EXPECT_EQ(r.rd(TCR), 7u);

    uint32_t v = 0;
    EXPECT_FALSE(r.tryAccess(TCR, 4, true, &v));
    EXPECT_FALSE(r.tryAccess(OMAP_32kTMR_BASE + 0x0C, 4, false, &v));
    // Words and halfwords are accepted above; a single byte is refused with a message.
    const std::string err = stderrOf([&] { EXPECT_FALSE(r.tryAccess(CR, 1, false, &v)); });
    EXPECT_EQ(err, "omap32kTmrPrvMemAccessF: Unexpected read of 1 bytes to 0xfffb9008\n");
}

TEST_F(OmapTimers, WatchdogModesAndTheDisableSequence)
{
    EXPECT_EQ(r.rd(WDT_MODE, 2), 0x8000u);
    EXPECT_EQ(r.rd(WDT_CNTL, 2), 0x0002u);
    EXPECT_EQ(r.rd(WDT_LOAD, 2), 0xFFFFu);
    r.wr(WDT_CNTL, 0, 2);
    // The prescaler is the field in bits 9 to 11 and divides by 2 << field. In watchdog mode it is
    // held at 7, so a written 0 reads back as 7 << 9 = 0x0E00.
    EXPECT_EQ(r.rd(WDT_CNTL, 2), 0x0E00u) << "the watchdog keeps the largest prescaler";
    wdtToTimerMode();
    EXPECT_EQ(r.rd(WDT_MODE, 2), 0u);
    r.wr(WDT_LOAD, 0x1234, 2);
    EXPECT_EQ(r.rd(WDT_LOAD, 2), 0xFFFFu) << "timer mode: the load register sets the reload value";
    r.wr(WDT_CNTL, 0x0080, 2);
    // Reading the load register returns the count, not the reload value. The 0x1234 written before
    // shows up only once the start bit, 0x0080, loads it.
    EXPECT_EQ(r.rd(WDT_LOAD, 2), 0x1234u);
    EXPECT_EQ(r.rd(WDT_CNTL, 2), 0x0080u);
    r.wr(WDT_MODE, 0x8000, 2);
    EXPECT_EQ(r.rd(WDT_MODE, 2), 0x8000u);
    // Going back to watchdog mode keeps the start bit and forces the prescaler: 0x0080 | 0x0E00.
    // The count returns to 0xFFFF.
    EXPECT_EQ(r.rd(WDT_CNTL, 2), 0x0E80u);
    EXPECT_EQ(r.rd(WDT_LOAD, 2), 0xFFFFu);
    r.wr(WDT_MODE, 0x1234, 2);
    EXPECT_EQ(r.rd(WDT_MODE, 2), 0x8000u) << "anything else changes nothing";
}

TEST_F(OmapTimers, WatchdogAsATimer)
{
    wdtToTimerMode();
    EXPECT_TRUE(wdtPulses(8).empty()) << "stopped";
    r.wr(WDT_LOAD, 1, 2);
    r.wr(WDT_CNTL, 0x0080, 2);  // started, prescaler 2
    // Load 1 is two counts of two ticks. Without auto-reload the timer then stops, and its start
    // bit reads 0.
    EXPECT_EQ(wdtPulses(12), std::vector<unsigned>{4});
    EXPECT_EQ(r.rd(WDT_CNTL, 2), 0x0000u);
    r.wr(WDT_CNTL, 0x0380, 2);  // started, auto-reload, prescaler 4
    // The reload value is still 1: two counts of four ticks make 8.
    EXPECT_EQ(wdtPulses(24), (std::vector<unsigned>{8, 16, 24}));
    r.wr(WDT_LOAD, 0, 2);
    // Stopping first lets the next start load the new value 0, which leaves a period of one count,
    // 256 ticks.
    r.wr(WDT_CNTL, 0, 2);
    r.wr(WDT_CNTL, 0x0F80, 2);  // prescaler 256, the largest
    EXPECT_EQ(wdtPulses(512), (std::vector<unsigned>{256, 512}));

    uint32_t v = 0;
    const std::string err = stderrOf([&] { EXPECT_FALSE(r.tryAccess(WDT_CNTL, 4, false, &v)); });
    EXPECT_EQ(err, "omapWdtPrvMemAccessF: Unexpected read of 4 bytes to 0xfffec800\n");
}

// An untouched watchdog counts 0xFFFF down at a step per two ticks and
// expires on the step after 0: 2 x 65536 ticks from reset.
TEST(OmapWatchdogDeathTest, ExpiryAndABrokenDisableStopTheEmulation)
{
    // In this style the child process runs the test again from its beginning up to the death
    // statement, so the long loop below is repeated there.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    {
        OmapRig r;
        // These are 131071 calls, one short of expiry. The count reaches 0 at call 131070, and the
        // next is only half a step.
        for (unsigned i = 1; i < 2 * 65536; i++)
            omapWdtPeriodic(r.soc->wdt);
        EXPECT_EQ(r.rd(WDT_LOAD, 2), 0u);
        // Call 131072 runs in the child process alone; the parent's watchdog never expires.
        EXPECT_DEATH(omapWdtPeriodic(r.soc->wdt), "^WDT reset\n$");
    }
    // In timer mode 0xF5 arms the sequence too.
    for (bool timerMode : {false, true}) {
        // The rig is built inside the statement, so each round breaks the sequence on a fresh
        // watchdog, once straight from reset and once after a completed disable.
        EXPECT_DEATH(
            {
                OmapRig r;
                if (timerMode) {
                    r.wr(WDT_MODE, 0x00F5, 2);
                    r.wr(WDT_MODE, 0x00A0, 2);
                }
                r.wr(WDT_MODE, 0x00F5, 2);
                r.wr(WDT_MODE, 0x00A1, 2);
            },
            "^improper WDT disablement\n$")
            << timerMode;
    }
}

TEST(OmapThirtyTwoKilohertzDeathTest, ExpiryReloadingZeroStopsTheEmulation)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // One tick is enough to expire, and auto-reload then finds 0 as the value to start from, which
    // ends the emulation.
    EXPECT_DEATH(
        {
            OmapRig r;
            r.wr(TVR, 0);
            r.wr(CR, 0x09);  // started, auto-reload
            omap32kTmrPeriodic(r.soc->tmr32k);
        },
        "^reload to zero\\?\n$");
}

}  // namespace
