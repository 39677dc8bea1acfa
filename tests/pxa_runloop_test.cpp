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
