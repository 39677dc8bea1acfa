// socRun: the order of the steps within a turn, their periods, and the host
// events it takes from SDL.
#include "CPU.h"
#include "keys.h"
#include "pxa_harness.h"
#include "sdl_events.h"

#include <SDL.h>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

constexpr uint32_t OSCR = 0x40A00010;
constexpr uint32_t RCNR = 0x40900000;
constexpr uint32_t GPLR0 = 0x40E00000;
constexpr uint32_t EVENT_PERIOD = 65536;
// pxa_count counts its instructions in r4 for this many turns.
constexpr uint32_t COUNTED_TURNS = 70000;

class PxaRunLoop : public testing::Test {
protected:
    void TearDown() override { nullBoard = NullBoard{}; }
};

// At the board's step of turn n the timer has had its tick of this turn and
// the CPU has run only the instructions of the turns before.
TEST_F(PxaRunLoop, TimerThenBoardThenCpuInEveryTurn)
{
    SoC* soc = pxaBoot(0, "pxa_count");
    unsigned wrongTimer = 0, wrongCpu = 0;
    pxaRunUntil(soc, COUNTED_TURNS + 1, [&](uint32_t n) {
        wrongTimer += pxaRead(soc, OSCR) != n / 8;
        wrongCpu += soc->cpu->regs[4] != n - 1;
        return n == COUNTED_TURNS;
    });
    EXPECT_EQ(wrongTimer, 0u) << "the OS timer ticks on turns 8, 16, 24, ... before the board";
    EXPECT_EQ(wrongCpu, 0u) << "one instruction per turn, after the board";
}

// The RTC second comes after the board's step of every 2^24th turn, and a
// host event of that turn after the RTC.
TEST_F(PxaRunLoop, RtcSecondAfterTheBoardAndBeforeTheHostEvent)
{
    constexpr uint32_t SECOND = 1u << 24;
    SoC* soc = pxaBoot(0, "pxa_count");
    dropPendingEvents();
    uint32_t turn = 0, keyTurn = 0, rcnrAtKey = 0;
    unsigned wrong = 0;
    nullBoard.key = [&](uint32_t, bool) {
        keyTurn = turn;
        rcnrAtKey = pxaRead(soc, RCNR);
    };
    pxaRunUntil(soc, SECOND + 2, [&](uint32_t n) {
        turn = n;
        if (!(n & 0xFFF) || n + 2 >= SECOND)
            wrong += pxaRead(soc, RCNR) != (n - 1) >> 24;
        if (n == SECOND - 1)
            push(keyEvent(SDL_KEYDOWN, SDLK_a));
        return n == SECOND + 1;
    });
    EXPECT_EQ(wrong, 0u);
    EXPECT_EQ(pxaRead(soc, OSCR), (SECOND + 1) / 8);
    EXPECT_EQ(keyTurn, SECOND);
    EXPECT_EQ(rcnrAtKey, 1u);
}

TEST_F(PxaRunLoop, HostEventsReachTheBoardAndThenTheKeypad)
{
    constexpr unsigned KEY_PIN = 20;
    nullBoard.setup = [](SocPeriphs*, Keypad* kp, VSD*) { ASSERT_TRUE(keypadAddGpioKey(kp, SDLK_a, KEY_PIN, true)); };
    SoC* soc = pxaBoot(0, "pxa_count");
    auto keyPin = [&] { return pxaRead(soc, GPLR0) >> KEY_PIN & 1; };

    std::vector<std::string> log;
    uint32_t turn = 0;
    nullBoard.key = [&](uint32_t key, bool down) {
        log.push_back("key " + std::to_string(key) + " " + std::to_string(down) + " @" + std::to_string(turn) +
                      " pin " + std::to_string(keyPin()));
        if (turn == EVENT_PERIOD) {
            EXPECT_EQ(soc->cpu->regs[4], turn - 1) << "the event comes before the turn's instruction";
        }
    };
    nullBoard.touch = [&](int x, int y) {
        log.push_back("touch " + std::to_string(x) + "," + std::to_string(y) + " @" + std::to_string(turn));
    };

    dropPendingEvents();
    const std::vector<SDL_Event> events = hostEventScript(SDLK_a);
    for (const SDL_Event& e : events)
        push(e);
    const uint32_t n = uint32_t(events.size());
    pxaRunUntil(soc, (n + 1) * EVENT_PERIOD, [&](uint32_t t) {
        turn = t;
        return t == n * EVENT_PERIOD + 1;
    });
    auto at = [](unsigned i) { return " @" + std::to_string(i * EVENT_PERIOD); };
    const std::vector<std::string> expected = {
        "key 97 1" + at(1) + " pin 0",  // the keypad drives the pin after the board's hook
        "key 97 0" + at(2) + " pin 1",
        "touch 10,20" + at(6),
        "touch 11,21" + at(7),
        "touch -1,-1" + at(9),
        "key 97 1" + at(11) + " pin 0",  // auto-repeat counts as a press
    };
    EXPECT_EQ(log, expected);
    EXPECT_EQ(keyPin(), 1u);
}

// A board whose hook has work only every 8th or 256th turn: the turns in
// between run the CPU alone, but every unit and the hook still see the same
// turn and the same instruction count as when the hook runs on every turn.
TEST_F(PxaRunLoop, BoardWithSparseWorkSeesTheSameTurns)
{
    for (uint32_t mask : {0x7u, 0xFFu}) {
        SCOPED_TRACE("board mask " + std::to_string(mask));
        SoC* soc = pxaBoot(0, "pxa_count");
        unsigned calls = 0, wrongTurn = 0, wrongTimer = 0, wrongCpu = 0;
        pxaRunUntil(
            soc, COUNTED_TURNS + 1,
            [&](uint32_t n) {
                calls++;
                wrongTurn += (n & mask) != 0;
                wrongTimer += pxaRead(soc, OSCR) != n / 8;
                wrongCpu += soc->cpu->regs[4] != n - 1;
                return n + mask >= COUNTED_TURNS;
            },
            mask);
        EXPECT_EQ(calls, COUNTED_TURNS / (mask + 1)) << "the turns that are multiples of mask + 1";
        EXPECT_EQ(wrongTurn, 0u);
        EXPECT_EQ(wrongTimer, 0u);
        EXPECT_EQ(wrongCpu, 0u);
    }
}

// Guests whose results hang on the exact turn of a timer tick, an interrupt,
// a DMA or display step end with the same mailbox whichever turns the board's
// hook is called on.
TEST_F(PxaRunLoop, GuestsRunAlikeWithABoardOfSparseWork)
{
    for (const char* guest : {"pxa_timer_irq", "pxa_fiq_steer", "pxa_dma_chain", "pxa_lcd_irqs", "pxa_rtc"}) {
        SCOPED_TRACE(guest);
        std::vector<uint32_t> mailbox[2];
        for (uint32_t mask : {0u, 0x7FFu}) {
            SoC* soc = pxaBoot(0, guest);
            ASSERT_NE(pxaRunGuest(soc, 1u << 25, mask), 0u);
            for (unsigned w = 1; w < 16; w++)
                mailbox[mask != 0].push_back(pxaMailbox(soc, w));
        }
        EXPECT_EQ(mailbox[0], mailbox[1]);
    }
}

// pxa_timer_turns: OS timer accesses at known turns. The OS timer counts on
// the turns that are multiples of 8, before their instruction, and a match
// raises its interrupt at the turn of its count, so that the instruction of
// that turn is the first one not run. The run loop brings the timer up to
// date only when it is accessed and ends its CPU-only stretches at the
// timer's next match; every board mask must give what the turn-by-turn
// schedule gives.
struct TimerTurnsRun {
    uint32_t firstCaseTurn;  // the turn of the case's offset 0
    std::vector<uint32_t> mailbox;
};

constexpr uint32_t TIMER_TURNS_FIRST_CASE_TURN = 22;
constexpr uint32_t BOARD_MASKS[] = {0x0, 0x7, 0xFF, 0x7FF};

TimerTurnsRun runTimerTurns(uint32_t boardMask, uint32_t timerCase, uint32_t padding, uint32_t value)
{
    SoC* soc = pxaBoot(0, "pxa_timer_turns");
    pxaWrite(soc, MAILBOX + 4, timerCase);
    pxaWrite(soc, MAILBOX + 8, padding);
    pxaWrite(soc, MAILBOX + 12, value);
    TimerTurnsRun run{TIMER_TURNS_FIRST_CASE_TURN + padding, {}};
    EXPECT_NE(pxaRunGuest(soc, 10000, boardMask), 0u);
    for (unsigned w = 1; w < 24; w++)
        run.mailbox.push_back(pxaMailbox(soc, w));
    return run;
}

// The first turn after `turn` whose count is a tick.
uint32_t nextTick(uint32_t turn)
{
    return (turn | 7) + 1;
}

// Every board mask gives the mailbox of the turn-by-turn run (board mask 0),
// and `check` holds for it.
template <typename Check>
void expectAlikeForEveryBoardMask(uint32_t timerCase, uint32_t padding, uint32_t value, Check check)
{
    const TimerTurnsRun turnByTurn = runTimerTurns(0, timerCase, padding, value);
    check(turnByTurn);
    for (uint32_t mask : BOARD_MASKS) {
        SCOPED_TRACE("board mask " + std::to_string(mask));
        EXPECT_EQ(runTimerTurns(mask, timerCase, padding, value).mailbox, turnByTurn.mailbox);
    }
}

TEST_F(PxaRunLoop, CounterReadsShowTheTicksOfTheTurnsBefore)
{
    for (uint32_t padding : {0u, 1u}) {
        SCOPED_TRACE("padding " + std::to_string(padding));
        expectAlikeForEveryBoardMask(0, padding, 0, [](const TimerTurnsRun& r) {
            for (unsigned i = 0; i < 12; i++) {
                const uint32_t turn = r.firstCaseTurn + 3 * i;
                EXPECT_EQ(r.mailbox[3 + i], turn / 8) << "read at turn " << turn;
            }
        });
    }
}

// OSMR0 = OSCR + 1 or + 2, OSCR read at offset 5 and OSMR0 written at
// offset 7, on every turn modulo 8: a tick between the two makes OSCR + 1
// match in the write itself, and the interrupt comes before the next
// instruction.
TEST_F(PxaRunLoop, MatchWrittenAheadInterruptsAtTheTurnOfItsCount)
{
    for (uint32_t ahead : {1u, 2u})
        for (uint32_t padding = 0; padding < 8; padding++) {
            SCOPED_TRACE("OSCR + " + std::to_string(ahead) + ", padding " + std::to_string(padding));
            expectAlikeForEveryBoardMask(1, padding, ahead, [&](const TimerTurnsRun& r) {
                const uint32_t read = r.firstCaseTurn + 5, written = r.firstCaseTurn + 7;
                const uint32_t match = read / 8 + ahead;
                const uint32_t irq = written / 8 == match ? written + 1 : 8 * match;
                EXPECT_EQ(r.mailbox[0], irq - r.firstCaseTurn) << "the offset of the interrupted instruction";
                EXPECT_EQ(r.mailbox[1], match) << "OSCR in the handler";
                EXPECT_EQ(r.mailbox[2], 1u) << "OSSR";
            });
        }
}

// OSCR written at offset 7 with OSMR0 two counts above; the written count
// goes on at the next tick, across the counter's wrap too.
TEST_F(PxaRunLoop, WrittenCounterCountsOnFromTheNextTick)
{
    for (uint32_t value : {1000u, 0xFFFFFFFEu, 0xFFFFFFFFu})
        for (uint32_t padding = 0; padding < 8; padding++) {
            SCOPED_TRACE("OSCR = " + std::to_string(value) + ", padding " + std::to_string(padding));
            expectAlikeForEveryBoardMask(2, padding, value, [&](const TimerTurnsRun& r) {
                const uint32_t written = r.firstCaseTurn + 7;
                const uint32_t irq = nextTick(written) + 8;
                EXPECT_EQ(r.mailbox[0], irq - r.firstCaseTurn);
                EXPECT_EQ(r.mailbox[1], value + 2);
                EXPECT_EQ(r.mailbox[2], 1u);
                // The reads at offsets 8, 10, ...; each one's record comes on
                // the turn after it.
                for (uint32_t turn = written + 1; turn + 1 < irq; turn += 2) {
                    const uint32_t counts = uint32_t(turn >= nextTick(written));
                    EXPECT_EQ(r.mailbox[3 + (turn - written - 1) / 2], value + counts) << "read at turn " << turn;
                }
            });
        }
}

// Every call of the run loop counts its turns from 1; the OS timer's count
// goes on from where the last call left it, a tick on every 8th turn of
// each, a stretch cut short by the board's stop included.
TEST_F(PxaRunLoop, TimerCountsOnAcrossCallsOfTheRunLoop)
{
    SoC* soc = pxaBoot(0, "pxa_count");
    for (uint32_t mask : {0x7FFu, 0u}) {
        SCOPED_TRACE("board mask " + std::to_string(mask));
        const uint32_t before = pxaRead(soc, OSCR);
        pxaRunUntil(soc, 1u << 16, [](uint32_t n) { return n == 0x1000; }, mask);
        EXPECT_EQ(pxaRead(soc, OSCR), before + 0x1000 / 8);
    }
    pxaRunUntil(soc, 100, [](uint32_t n) { return n == 13; });
    EXPECT_EQ(pxaRead(soc, OSCR), 2 * 0x1000 / 8 + 1);
}

TEST_F(PxaRunLoop, QuitEventEndsTheProgramQuietly)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            SoC* soc = pxaBoot(0, "pxa_count");
            dropPendingEvents();
            SDL_Event quit = {};
            quit.type = SDL_QUIT;
            SDL_PushEvent(&quit);
            socRun(soc);
        },
        testing::ExitedWithCode(0), "^$");
}

}  // namespace
