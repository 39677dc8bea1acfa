// Guest programs on the null board: the timers, the watchdog and the RTC
// interrupt the guest through one or both controller levels at the turn they
// must, the watchdog's reset stops the emulation, and a frame the guest draws
// reaches the window.
#include "machine.h"
#include "omap_LCD.h"
#include "omap_harness.h"
#include "window_pixel.h"

#include <SDL.h>
#include <gtest/gtest.h>

namespace {

constexpr uint32_t NONE = 0xF000000F;
constexpr uint32_t SECOND = 1u << 20;
constexpr uint32_t TICK = 4096;  // watchdog and 32 kHz timer

// Runs the guest to its end, noting the first turn after its start-up (which
// passes through every mode to set the stacks) at which the CPU is in IRQ
// mode.
constexpr uint32_t START_UP_TURNS = 100;

uint32_t firstIrqTurn(OmapRig& r, uint32_t maxTurns)
{
    uint32_t first = 0;
    EXPECT_NE(r.runUntil(maxTurns,
                         [&](uint32_t n) {
                             if (!first && n > START_UP_TURNS && r.soc->cpu->M == ARM_SR_MODE_IRQ)
                                 first = n;
                             return r.mailbox(0) == MAILBOX_DONE;
                         }),
              0u);
    return first;
}

// Load 99 at a count per two turns: the expiry comes 200 turns after the
// start, and the IRQ is taken before that turn's instruction.
TEST(OmapGuest, MpuTimerInterruptAtTheTurnOfItsExpiry)
{
    OmapRig r("omap_timer_irq");
    ASSERT_NE(r.runGuest(10000), 0u);
    EXPECT_EQ(r.mailbox(1), 199u) << "instructions between the start and the interrupt";
    EXPECT_EQ(r.mailbox(2), 26u) << "SIR_IRQ";
    EXPECT_EQ(r.mailbox(3), 0u) << "the count";
    EXPECT_EQ(r.mailbox(4), 0u) << "no reload: stopped";
    EXPECT_EQ(r.mailbox(5), 0u) << "ITR after the acknowledge";
    EXPECT_EQ(r.mailbox(6), NONE) << "nothing else pending";
    const uint32_t count = elfSymbols(std::string(ORVEX_GUEST_DIR) + "/omap_timer_irq.elf").at("count");
    EXPECT_EQ(r.mailbox(7), count + 4 * 199) << "the interrupted instruction";
    EXPECT_EQ(r.mailbox(8) & 0xFF, 0x53u) << "interrupted SVC mode with IRQ enabled";
}

TEST(OmapGuest, ThirtyTwoKilohertzTimerThroughBothLevels)
{
    OmapRig r("omap_lv2_irq");
    EXPECT_EQ(firstIrqTurn(r, 4 * TICK), 3 * TICK + 1) << "the third tick";
    EXPECT_EQ(r.mailbox(1), 0u) << "level 1: level 2's source";
    EXPECT_EQ(r.mailbox(2), 22u) << "level 2: the 32 kHz timer";
    EXPECT_EQ(r.mailbox(3), 0u) << "level-1 ITR once level 2 is acknowledged";
    EXPECT_EQ(r.mailbox(4), 0u) << "level-2 ITR";
    EXPECT_EQ(r.mailbox(5), NONE);
    EXPECT_EQ(r.mailbox(6), 0x04u) << "stopped, interrupt still enabled";
}

TEST(OmapGuest, RtcTimerInterruptEverySecond)
{
    OmapRig r("omap_rtc");
    EXPECT_EQ(firstIrqTurn(r, 2 * SECOND + 100), SECOND + 1);
    EXPECT_EQ(r.mailbox(1), 25u);
    EXPECT_EQ(r.mailbox(2), 0x02u) << "08:01:02";
    EXPECT_EQ(r.mailbox(3), 25u);
    EXPECT_EQ(r.mailbox(4), 0x03u);
}

TEST(OmapGuest, WatchdogAsATimerInterrupts)
{
    OmapRig r("omap_wdt");
    EXPECT_EQ(firstIrqTurn(r, 5 * TICK), 4 * TICK + 1) << "count 1 at a step per two ticks";
    EXPECT_EQ(r.mailbox(1), 27u);
    EXPECT_EQ(r.mailbox(2), 0u) << "timer mode";
    EXPECT_EQ(r.mailbox(3), 0u) << "stopped";
}

TEST(OmapGuestDeathTest, WatchdogLeftInWatchdogModeResets)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_DEATH(
        {
            OmapRig r("omap_wdt_reset");
            r.runUntil(5 * TICK, [](uint32_t) { return false; });
        },
        "^WDT reset\n$");
}

// The guest's palette and 4-bit frame, shown at the fourth LCD step.
TEST(OmapGuest, FrameDrawnByTheGuestReachesTheWindow)
{
    OmapRig r("omap_lcd");
    const std::string err = stderrOf([&] { EXPECT_EQ(firstIrqTurn(r, 5 * SECOND), 4 * SECOND + 1); });
    EXPECT_EQ(err, "SCREEN configured for 8 x 4\n");
    EXPECT_EQ(r.mailbox(1), 0x41u) << "done and palette loaded";
    EXPECT_EQ(r.mailbox(2), 31u);
    SDL_Window* win = omapLcdWindow(r.soc->lcd);
    ASSERT_NE(win, nullptr);
    int w, h;
    SDL_GetWindowSize(win, &w, &h);
    EXPECT_EQ(w * 100 + h, 804);
    for (int p = 0; p < 32; p++) {
        const unsigned e = p & 15;
        EXPECT_EQ(windowPixel565(win, p % 8, p / 8), omapLcdColour(e, 15 - e, 0)) << "pixel " << p;
    }
}

}  // namespace
