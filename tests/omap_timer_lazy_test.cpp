// The MPU timers brought up to date lazily by the run loop against the
// schedule they had before: ticked by hand on every turn, then the CPU's
// step. Guest programs that read the counts at odd turns, take reloading
// and one-shot interrupts and stop and start the timers leave the same
// results either way, whichever turns the board's hook has work on.
#include "CPU.h"
#include "omap_DMA.h"
#include "omap_TMR.h"
#include "omap_harness.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

constexpr uint32_t MAX_TURNS = 1u << 20;
constexpr unsigned RESULT_WORDS = 128;
constexpr uint32_t DMA_PERIOD = 1024;
constexpr uint32_t TMR1 = OMAP_TMRS_BASE, CNTL = 0x00, LOAD = 0x04, READ = 0x08;
constexpr uint32_t FULL = 0xFFFFFF;

std::vector<uint32_t> results(OmapRig& r)
{
    std::vector<uint32_t> words;
    for (unsigned w = 0; w < RESULT_WORDS; w++)
        words.push_back(r.mailbox(w));
    return words;
}

// Turn after turn, the DMA's step every 1024th turn, each timer's tick,
// then the CPU's step. The run loop's clock stands still meanwhile, so every
// tick is one of omapTmrPeriodic's.
std::vector<uint32_t> turnByTurn(const std::string& guest)
{
    OmapRig r(guest);
    for (uint32_t turn = 1; turn <= MAX_TURNS && r.mailbox(0) != MAILBOX_DONE; turn++) {
        if (!(turn % DMA_PERIOD))
            socDmaPeriodic(r.soc->dma);
        for (OmapTmr* tmr : r.soc->tmr)
            omapTmrPeriodic(tmr);
        cpuCycle(r.soc->cpu);
    }
    EXPECT_EQ(r.mailbox(0), MAILBOX_DONE);
    return results(r);
}

void expectAsTurnByTurn(const std::string& guest)
{
    SCOPED_TRACE(guest);
    const std::vector<uint32_t> expected = turnByTurn(guest);
    for (uint32_t mask : {0u, 0xFFu, 0x7FFFu}) {
        SCOPED_TRACE("board mask " + std::to_string(mask));
        OmapRig r(guest);
        ASSERT_NE(r.runGuest(MAX_TURNS, mask), 0u);
        EXPECT_EQ(results(r), expected);
    }
}

TEST(OmapTimerLazy, GuestSeesTheCountsAndInterruptsOfEveryTurnsTick)
{
    expectAsTurnByTurn("omap_tmr_lazy");
}

// The DMA steps before the timers within a turn: what it reads of them
// comes before that turn's tick.
TEST(OmapTimerLazy, DmaReadsTheCountsOfTheTurnBefore)
{
    expectAsTurnByTurn("omap_tmr_dma");
}

// The harness leaves socRun from the board's hook and enters it again: the
// timers count on from where they were, a tick for every turn of either
// call, at a step per two ticks.
TEST(OmapTimerLazy, CountRunsOnAcrossCallsOfTheRunLoop)
{
    constexpr uint32_t FIRST = 1024, SECOND = 4096, BOARD_MASK = 0xFF;
    OmapRig r("pxa_count");
    r.wr(TMR1 + LOAD, FULL);
    r.wr(TMR1 + CNTL, 1);
    ASSERT_EQ(r.runUntil(FIRST, [](uint32_t n) { return n == FIRST; }, BOARD_MASK), FIRST);
    unsigned wrong = 0;
    r.runUntil(
        SECOND,
        [&](uint32_t n) {
            wrong += r.rd(TMR1 + READ) != FULL - (FIRST + n) / 2;
            return n == SECOND;
        },
        BOARD_MASK);
    EXPECT_EQ(wrong, 0u);
}

}  // namespace
