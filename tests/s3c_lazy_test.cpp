// The watchdog, the timers, the ADC and the RTC are brought up to date only
// when something looks at them or their next event is due, and the CPU runs
// in stretches between. Guests must see exactly what the schedule that
// ticked them turn by turn gave: the same counts at any turn, and every
// interrupt and reset at the same turn, so taken at the same instruction.
#include "CPU.h"
#include "s3c24xx_ADC.h"
#include "s3c24xx_LCD.h"
#include "s3c24xx_RTC.h"
#include "s3c24xx_TMR.h"
#include "s3c24xx_WDT.h"
#include "guest.h"
#include "s3c_harness.h"
#include "socHostEvents.h"

#include <cstdio>
#include <gtest/gtest.h>
#include <vector>

namespace {

constexpr uint32_t DONE_MARK = 0xD0D0D0D0;
constexpr unsigned MAILBOX_WORDS = 512;
constexpr unsigned SAMPLES = 48, SAMPLE_WORDS = 7;

// The schedule turn by turn, as socRun ran it before it ran the CPU in
// stretches: on an even turn the watchdog and the timers, every 256 turns the
// NAND controller, every 4096 the LCD, every 16 the ADC and the RTC, every
// 65536 the host events, then the instruction; an odd turn runs the
// instruction alone. Outside socRun the units' clock stays where it is, so
// their direct steps are exactly those ticks. Runs until the guest writes
// DONE_MARK to the port's echo; returns that turn, 0 after maxTurns.
uint32_t runTurnByTurn(SoC* soc, uint32_t maxTurns)
{
    for (uint32_t turn = 1; turn <= maxTurns; turn++) {
        if (!(turn & 1)) {
            s3c24xxWdtPeriodic(soc->wdt);
            s3c24xxTimersPeriodic(soc->timers);
            if (!(turn & 0xFF))
                s3c24xxNandPeriodic(soc->nand);
            if (!(turn & 0xFFF))
                s3c24xxLcdPeriodic(soc->lcd);
            if (!(turn & 0xF)) {
                s3c24xxAdcPeriodic(soc->adc);
                s3c24xxRtcPeriodic(soc->rtc);
            }
            if (!(turn & 0xFFFF))
                socKeypadHostEvent(soc->kp);
        }
        cpuCycle(soc->cpu);
        if (s3cProbeEcho() == DONE_MARK)
            return turn;
    }
    return 0;
}

std::vector<uint32_t> mailbox(SoC* soc)
{
    std::vector<uint32_t> words;
    for (unsigned i = 0; i < MAILBOX_WORDS; i++)
        words.push_back(s3cMailbox(soc, i));
    return words;
}

TEST(S3cLazyUnits, GuestSeesWhatTheTurnByTurnScheduleGave)
{
    SoC* lazy = s3cBoot("s3c_lazy_units");
    s3cWrite(lazy, PROBE_ECHO, 0);
    ASSERT_NE(s3cRunGuest(lazy, 1000000), 0u);
    ASSERT_EQ(s3cProbeEcho(), DONE_MARK);
    const std::vector<uint32_t> got = mailbox(lazy);

    SoC* ref = s3cBoot("s3c_lazy_units");
    s3cWrite(ref, PROBE_ECHO, 0);
    ASSERT_NE(runTurnByTurn(ref, 10000000), 0u);
    const std::vector<uint32_t> want = mailbox(ref);

    for (unsigned i = 0; i < MAILBOX_WORDS; i++) {
        const bool inSamples = i < SAMPLES * SAMPLE_WORDS;
        EXPECT_EQ(got[i], want[i]) << (inSamples ? "sample " : "interrupt record word ")
                                   << (inSamples ? i / SAMPLE_WORDS : i - SAMPLES * SAMPLE_WORDS)
                                   << (inSamples ? ", word " : "") << (inSamples ? std::to_string(i % SAMPLE_WORDS) : "");
    }

    // The guest did what it means to: the counts moved between samples, and
    // the interrupts came in their order (INTOFFSET first in each record).
    // The alarm interrupts at every RTC step, 16 turns, which is less than
    // its handler takes, so a fourth one comes before the guest masks them.
    unsigned moved = 0;
    for (unsigned s = 1; s < SAMPLES; s++)
        moved += want[s * SAMPLE_WORDS] != want[(s - 1) * SAMPLE_WORDS];
    EXPECT_GT(moved, SAMPLES / 2);
    std::vector<uint32_t> sources;
    for (unsigned i = SAMPLES * SAMPLE_WORDS; i < MAILBOX_WORDS && want[i];) {
        sources.push_back(want[i]);
        i += want[i] == 31 ? 5 : 4;
    }
    EXPECT_EQ(sources, (std::vector<uint32_t>{11, 11, 11, 11, 11, 12, 12, 12, 12, 12, 12, 9, 9, 9, 31, 31, 8, 8, 8, 30, 30, 30, 30}));
}

// s3c_nand_wake starts a page read in the middle of a long stretch, the NAND
// controller idle until then: the chip is ready again at the controller's
// next tick, as turn by turn, within 64 polling rounds of four instructions.
TEST(S3cLazyUnits, NandReadStartedMidStretchEndsAtTheNextTick)
{
    const bool is2440 = kIs2440;
    const uint32_t base = is2440 ? S3C2440_NAND_BASE : S3C2410_NAND_BASE;
    const uint32_t regs[] = {base + (is2440 ? 0x08u : 0x04u), base + (is2440 ? 0x0Cu : 0x08u),
                             base + (is2440 ? 0x20u : 0x10u), s3cNullBootParams(kRev) & BOOTLOAD_EXTRA_READ_CMD};
    std::vector<uint8_t> img = s3cNandImage();
    s3cNandPutCode(img, guestImage("s3c_nand_wake"));
    uint32_t rounds[2] = {};
    for (bool turnByTurn : {false, true}) {
        SoC* soc = s3cBootNand(img);
        for (unsigned i = 0; i < 4; i++)
            s3cWrite(soc, MAILBOX + 0x100 + 4 * i, regs[i]);
        s3cWrite(soc, PROBE_ECHO, 0);
        ASSERT_NE(turnByTurn ? runTurnByTurn(soc, 100000) : s3cRunGuest(soc, 100000), 0u);
        ASSERT_EQ(s3cProbeEcho(), DONE_MARK);
        rounds[turnByTurn] = s3cMailbox(soc, 0);
    }
    EXPECT_EQ(rounds[0], rounds[1]);
    EXPECT_LE(rounds[1], 64u);
}

// The watchdog started in reset mode from inside a step, on an even and on an
// odd turn soon after a NAND step (the CPU's stretch runs to the next, 256
// turns on): prescaler 0, divide by 16, WTCNT 3, so the fourth counter step,
// 64 watchdog steps or 128 turns on, resets before that turn's instruction.
// s3c_sled makes every turn one access to the test port, in turn n + 2.
TEST(S3cLazyUnitsDeathTest, WatchdogResetsAtItsTurn)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    for (uint32_t start : {1030u, 1031u}) {
        SCOPED_TRACE(start);
        const uint32_t reset = (start & ~1u) + 128;
        std::string expected;
        for (uint32_t t = reset - 8; t < reset; t++)
            expected += std::to_string(t) + "\n";
        EXPECT_DEATH(
            {
                SoC* soc = s3cBoot("s3c_sled");
                s3cWrite(soc, S3C24XX_WDT_BASE, 0);
                s3cRunUntil(soc, 1u << 20, [&](uint32_t n) {
                    const uint32_t t = n + 2;
                    if (t == start) {
                        s3cWrite(soc, S3C24XX_WDT_BASE + 8, 3);
                        s3cWrite(soc, S3C24XX_WDT_BASE, 0x21);
                    }
                    if (t >= reset - 8)
                        fprintf(stderr, "%u\n", t);
                    return false;
                });
            },
            "^" + expected + "WDT resets device\n$");
    }
}

}  // namespace
