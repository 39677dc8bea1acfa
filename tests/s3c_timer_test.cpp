// The S3C24xx PWM timers and watchdog, stepped directly (the run loop steps
// both every second turn) and read over the bus.
#include "s3c24xx_IC.h"
#include "s3c24xx_TMR.h"
#include "s3c24xx_WDT.h"
#include "s3c_harness.h"

#include <gtest/gtest.h>

namespace {

constexpr uint32_t T = S3C24XX_TMR_BASE;
constexpr uint32_t TCFG0 = T + 0x00, TCFG1 = T + 0x04, TCON = T + 0x08;
constexpr uint32_t TCNTB0 = T + 0x0C, TCMPB0 = T + 0x10, TCNTO0 = T + 0x14, TCNTB4 = T + 0x3C, TCNTO4 = T + 0x40;
constexpr uint32_t WTCON = S3C24XX_WDT_BASE + 0x00, WTDAT = S3C24XX_WDT_BASE + 0x04, WTCNT = S3C24XX_WDT_BASE + 0x08;
constexpr uint32_t SRCPND = S3C24XX_IC_BASE + 0x00, SUBSRCPND = S3C24XX_IC_BASE + 0x18;

uint32_t tcntb(unsigned n) { return TCNTB0 + 0xC * n; }
// Timer 4 has no compare register, so its observed count sits right after its reload value at
// 0x40; the 0xC stride would give 0x14 + 0x30 = 0x44.
uint32_t tcnto(unsigned n) { return n == 4 ? TCNTO4 : TCNTO0 + 0xC * n; }

class S3cTimers : public testing::Test {
protected:
    SoC* soc = s3cBoot();
    uint32_t rd(uint32_t pa) { return s3cRead(soc, pa); }
    void wr(uint32_t pa, uint32_t v) { s3cWrite(soc, pa, v); }
    void step(unsigned n = 1)
    {
        while (n--)
            s3c24xxTimersPeriodic(soc->timers);
    }
    // Reads and acknowledges timer n's request: writing a 1 to a SRCPND bit clears it, so the next
    // call reports only a later expiry. Without the write, one expiry would be counted again at
    // the following call.
    bool timerInt(unsigned n)
    {
        const bool on = rd(SRCPND) >> (S3C24XX_I_TIMER0 + n) & 1;
        wr(SRCPND, 1u << (S3C24XX_I_TIMER0 + n));
        return on;
    }
};

// Prescaler 0, divider 1/2: a timer step every 3 unit steps (6 turns); the
// reload value 4 gives an expiry every 5 timer steps.
TEST_F(S3cTimers, AutoReloadInterruptsEveryReloadPlusOneSteps)
{
    wr(TCFG0, 0);
    wr(TCFG1, 0);
    wr(TCNTB0, 4);
    // 0x0B sets timer 0's start (bit 0), manual update (bit 1) and auto reload (bit 3). The update
    // bit drops out once the reload value is taken over, which leaves 0x09.
    wr(TCON, 0x0B);
    step(2);
    EXPECT_EQ(rd(TCON), 0x0Bu) << "the update waits for the timer's step";
    step();
    EXPECT_EQ(rd(TCON), 0x09u);
    EXPECT_EQ(rd(TCNTO0), 3u);
    std::vector<unsigned> at;
    // 45 unit steps are 15 timer steps. The count stands at 3, so three steps bring it to 0 and
    // the fourth expires; after that 4 + 1 = 5 steps lie between expiries, hence 4, 9 and 14.
    for (unsigned i = 1; i <= 3 * 15; i++) {
        step();
        if (timerInt(0))
            at.push_back(i / 3);
    }
    EXPECT_EQ(at, (std::vector<unsigned>{4, 9, 14})) << "in timer steps after the first";
}

TEST_F(S3cTimers, OneShotStopsAtItsExpiry)
{
    wr(TCFG1, 7);  // a step at every prescaler tick
    wr(TCNTB0, 2);
    // Start and update without auto reload. Three steps take the loaded 2 to 1, to 0 and to the
    // expiry; a timer that reloaded would interrupt again at steps 6 and 9, within the ten steps
    // run here.
    wr(TCON, 0x03);
    unsigned ints = 0;
    for (int i = 0; i < 10; i++) {
        step();
        ints += timerInt(0);
    }
    EXPECT_EQ(ints, 1u);
    EXPECT_EQ(rd(TCON) & 1, 0u);
    EXPECT_EQ(rd(TCNTO0), 0u);
}

// Steps between two counts of timer n for prescaler p and MUX m: (p + 1)
// times 3, 5, 9 ... 129 for MUX 0-6, 1 from MUX 7 on.
TEST_F(S3cTimers, PrescalersAndDividers)
{
    struct Case {
        unsigned timer, psc, mux, period;
    };
    const Case cases[] = {
        {0, 0, 0, 3}, {1, 0, 1, 5}, {0, 2, 2, 27}, {1, 0, 6, 129}, {0, 1, 7, 2},
        {2, 0, 3, 17}, {3, 0, 4, 33}, {4, 3, 5, 260}, {2, 0, 15, 1},
    };
    for (const Case& c : cases) {
        // A new SoC for each case keeps the counts and configuration of the previous one out of
        // the measurement.
        soc = s3cBoot();
        // Timers 0 and 1 share the prescaler in bits 0-7 of TCFG0, timers 2 to 4 the one in bits
        // 8-15.
        const unsigned shift = c.timer < 2 ? 0 : 8;
        wr(TCFG0, c.psc << shift);
        wr(TCFG1, c.mux << (4 * c.timer));
        wr(tcntb(c.timer), 1000);
        const uint32_t start = c.timer ? 1u << (4 * c.timer + 4) : 1u;  // start bits 0, 8, 12, 16, 20
        const uint32_t update = start << 1;
        wr(TCON, start | update);
        // The period is taken between the counts 999 and 998, so the step that loads 1000 does not
        // enter it. Zero means "not seen yet", which works because i begins at 1. The longest
        // case, (3 + 1) * 65 = 260, fits well within the 2000 steps.
        unsigned first = 0, second = 0;
        for (unsigned i = 1; !second && i < 2000; i++) {
            step();
            const uint32_t v = rd(tcnto(c.timer));
            if (!first && v == 999)
                first = i;
            else if (first && v == 998)
                second = i;
        }
        EXPECT_EQ(second - first, c.period) << "timer " << c.timer << " psc " << c.psc << " mux " << c.mux;
    }
}

TEST_F(S3cTimers, DmaSelectOfAnExpiringTimerStops)
{
    wr(TCFG1, 0x200007);  // DMA for timer 1
    // With a reload value of 0 the timer expires at its very next step, so the single step in the
    // death test below is enough.
    wr(TCNTB0, 0);
    wr(TCON, 0x0B);
    step(3);
    EXPECT_TRUE(timerInt(0)) << "timer 0 is not the DMA's";
    wr(TCFG1, 0x100007);
    EXPECT_DEATH(step(), "^dma not yet implemented for timers\n");
}

TEST_F(S3cTimers, RegisterFields)
{
    wr(TCFG0, 0xFFFFFFFF);
    EXPECT_EQ(rd(TCFG0), 0xFFFFFFu);
    wr(TCFG1, 0xFFFFFFFF);
    EXPECT_EQ(rd(TCFG1), 0xFFFFFFu);
    wr(TCON, 0xFFFFFFFF);
    EXPECT_EQ(rd(TCON), 0x7FFF1Fu);
    wr(TCON, 0);
    wr(TCFG0, 0);
    wr(TCMPB0, 0x12345);
    EXPECT_EQ(rd(TCMPB0), 0x2345u);
    wr(TCNTB4, 7);
    // The start bit (20) stays clear: the update alone must carry the 7 into the observed count,
    // and the count must not move on from there.
    wr(TCON, 1u << 21);  // timer 4 manual update
    wr(TCFG1, 7u << 16);
    step();
    EXPECT_EQ(rd(TCNTO4), 7u);
    uint32_t v = 0;
    EXPECT_FALSE(s3cTryAccess(soc, TCNTO4, 4, true, &v));
    EXPECT_FALSE(s3cTryAccess(soc, TCNTO0, 4, true, &v));
    testing::internal::CaptureStderr();
    EXPECT_FALSE(s3cTryAccess(soc, TCON, 2, false, &v));
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "s3c24xxTimersPrvClockMgrMemAccessF: Unexpected read of 2 bytes to 0x51000008\n");
}

class S3cWdt : public S3cTimers {
protected:
    void wstep(unsigned n = 1)
    {
        while (n--)
            s3c24xxWdtPeriodic(soc->wdt);
    }
    bool wdtInt()
    {
        // The 2440 reports the watchdog as a sub-interrupt, whose bit is its number less the first
        // sub-interrupt's; the 2410 gives it a bit of its own in SRCPND. The write on the 2440
        // acknowledges the other sub-interrupts too.
        if (kIs2440) {
            const bool on = rd(SUBSRCPND) >> (S3C2440_I_WDT - S3C24XX_SUB_INTS_START) & 1;
            wr(SUBSRCPND, 0xFFFF);
            return on;
        }
        const bool on = rd(SRCPND) >> S3C2410_I_WDT & 1;
        wr(SRCPND, 1u << S3C2410_I_WDT);
        return on;
    }
};

TEST_F(S3cWdt, ResetValuesAndFields)
{
    EXPECT_EQ(rd(WTCON), 0x8021u);
    EXPECT_EQ(rd(WTDAT), 0x8000u);
    EXPECT_EQ(rd(WTCNT), 0x8000u);
    wr(WTCON, 0xFFFF);
    // Bits 1, 6 and 7 are not kept.
    EXPECT_EQ(rd(WTCON), 0xFF3Du);
    wr(WTDAT, 0x12345);
    EXPECT_EQ(rd(WTDAT), 0x2345u);
    EXPECT_EQ(rd(WTCNT), 0x2345u) << "WTDAT loads the counter";
    wr(WTCNT, 0x10);
    EXPECT_EQ(rd(WTCNT), 0x10u);
    uint32_t v = 0;
    EXPECT_FALSE(s3cTryAccess(soc, S3C24XX_WDT_BASE + 0xC, 4, false, &v));
}

TEST_F(S3cWdt, InterruptModeReloadsFromWtdat)
{
    wr(WTCON, 0x8024);  // prescaler 0x80, divide by 16, interrupt, enabled
    wr(WTDAT, 3);
    // One count takes (0x80 + 1) * 16 = 2064 watchdog steps. From 3 the counter needs four counts
    // to expire, so the interrupts fall at 8256 and 16512, and the reload shows in the same step.
    constexpr unsigned LIMIT = 0x81 * 16;
    std::vector<unsigned> at;
    for (unsigned i = 1; i <= 9 * LIMIT; i++) {
        wstep();
        if (wdtInt()) {
            at.push_back(i);
            EXPECT_EQ(rd(WTCNT), 3u);
        }
    }
    EXPECT_EQ(at, (std::vector<unsigned>{4 * LIMIT, 8 * LIMIT}));
}

TEST_F(S3cWdt, StoppedCounterNeverMoves)
{
    wr(WTCON, 0);
    wr(WTCNT, 1);
    // With prescaler 0 and divide by 16, an enabled counter would make 6250 counts in this time,
    // so a missed enable check could not go unnoticed.
    wstep(100000);
    EXPECT_EQ(rd(WTCNT), 1u);
}

// A guest that never touches it: 32769 counter steps of 2064 watchdog steps.
TEST_F(S3cWdt, UntouchedWatchdogResetsTheDevice)
{
    constexpr uint64_t STEPS = 32769ull * 2064;
    // The line printed before the last step, together with the anchored pattern, proves that the
    // reset comes at exactly that step: an earlier one would end the child without the line.
    EXPECT_DEATH(
        {
            for (uint64_t i = 1; i < STEPS; i++)
                s3c24xxWdtPeriodic(soc->wdt);
            fputs("one step to go\n", stderr);
            s3c24xxWdtPeriodic(soc->wdt);
        },
        "^one step to go\nWDT resets device\n$");
}

}  // namespace
