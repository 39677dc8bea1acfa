// socRun of the OMAP family: the order of the steps within a turn, their
// periods, and the host events it takes from SDL.
#include "keys.h"
#include "omap_IC.h"
#include "omap_harness.h"
#include "sdl_events.h"

#include <SDL.h>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

constexpr uint32_t TMR1 = 0xFFFEC500, TMR_CNTL = 0x00, TMR_LOAD = 0x04, TMR_READ = 0x08;
constexpr uint32_t TMR32K_TVR = 0xFFFB9000, TMR32K_TCR = 0xFFFB9004, TMR32K_CR = 0xFFFB9008;
constexpr uint32_t WDT_COUNT = 0xFFFEC804;
constexpr uint32_t RTC_SECONDS = 0xFFFB4800;
constexpr uint32_t LCD_CONTROL = 0xFFFEC000, LCD_STATUS = 0xFFFEC010;
constexpr uint32_t GPIO_DATA_INPUT = 0xFFFCE000;
constexpr uint32_t EVENT_PERIOD = 65536;
constexpr uint32_t SECOND = 1u << 20;
constexpr uint32_t FULL = 0xFFFFFF;
// pxa_count counts its instructions in r4 for this many turns.
constexpr uint32_t COUNTED_TURNS = 70000;

class OmapRunLoop : public testing::Test {
protected:
    void TearDown() override { nullBoard = NullBoard{}; }
};

// At the board's step of turn n the MPU timer (every turn, a count per two
// at selector 0), the 32 kHz timer and the watchdog (every 4096 turns) have
// had this turn's tick, and the CPU has run the instructions of the turns
// before only.
TEST_F(OmapRunLoop, TimersTickBeforeTheBoardAndTheCpuAfter)
{
    OmapRig r("pxa_count");
    r.wr(TMR1 + TMR_LOAD, FULL);
    r.wr(TMR1 + TMR_CNTL, 1);
    r.wr(TMR32K_TVR, FULL);
    r.wr(TMR32K_CR, 1);
    unsigned wrongTmr = 0, wrong32k = 0, wrongWdt = 0, wrongCpu = 0;
    r.runUntil(COUNTED_TURNS + 1, [&](uint32_t n) {
        wrongTmr += r.rd(TMR1 + TMR_READ) != FULL - n / 2;
        wrong32k += r.rd(TMR32K_TCR) != FULL - n / 4096;
        wrongWdt += r.rd(WDT_COUNT, 2) != 0xFFFF - n / 4096 / 2;
        wrongCpu += r.soc->cpu->regs[4] != n - 1;
        return n == COUNTED_TURNS;
    });
    EXPECT_EQ(wrongTmr, 0u);
    EXPECT_EQ(wrong32k, 0u);
    EXPECT_EQ(wrongWdt, 0u);
    EXPECT_EQ(wrongCpu, 0u);
}

// A board whose hook has work only every 256th or 4096th turn: the turns in
// between run only the MPU timers' tick and the CPU, and every unit and the
// hook see the same counts as when the hook runs on every turn.
TEST_F(OmapRunLoop, BoardWithSparseWorkSeesTheSameTurns)
{
    for (uint32_t mask : {0xFFu, 0xFFFu}) {
        SCOPED_TRACE("board mask " + std::to_string(mask));
        OmapRig r("pxa_count");
        r.wr(TMR1 + TMR_LOAD, FULL);
        r.wr(TMR1 + TMR_CNTL, 1);
        unsigned calls = 0, wrong = 0;
        r.runUntil(
            COUNTED_TURNS + 1,
            [&](uint32_t n) {
                calls++;
                wrong += (n & mask) != 0 || r.rd(TMR1 + TMR_READ) != FULL - n / 2 ||
                         r.rd(WDT_COUNT, 2) != 0xFFFF - n / 4096 / 2 || r.soc->cpu->regs[4] != n - 1;
                return n + mask >= COUNTED_TURNS;
            },
            mask);
        EXPECT_EQ(calls, COUNTED_TURNS / (mask + 1)) << "the turns that are multiples of mask + 1";
        EXPECT_EQ(wrong, 0u);
    }
}

// Guests whose results hang on the exact turn of a timer count, an interrupt
// or a DMA, uWire or UART step end with the same mailbox whichever turns the
// board's hook is called on.
TEST_F(OmapRunLoop, GuestsRunAlikeWithABoardOfSparseWork)
{
    for (const char* guest : {"omap_timer_irq", "omap_dma", "omap_uwire", "omap_uart", "omap_lv2_irq", "omap_wdt"}) {
        SCOPED_TRACE(guest);
        std::vector<uint32_t> mailbox[2];
        for (uint32_t mask : {0u, 0x7FFFu}) {
            OmapRig r(guest);
            ASSERT_NE(r.runGuest(1u << 22, mask), 0u);
            for (unsigned w = 1; w < 16; w++)
                mailbox[mask != 0].push_back(r.mailbox(w));
        }
        EXPECT_EQ(mailbox[0], mailbox[1]);
    }
}

// omap_idle_units gives idle units work in the middle of long CPU-only
// stretches: a UART character, a DMA block and a uWire transfer, and twice a
// cleared interrupt source that the unit's next report raises again. Every
// board mask gives the mailbox of the turn-by-turn schedule (board mask 0),
// each effect at the unit's first step after the access: within 64 polling
// rounds of four instructions for a UART, 256 for DMA, 512 for uWire's two
// steps.
TEST_F(OmapRunLoop, IdleUnitsGivenWorkMidStretchActAtTheirNextStep)
{
    const auto run = [](uint32_t mask) {
        OmapRig r("omap_idle_units");
        EXPECT_NE(r.runGuest(1u << 20, mask), 0u);
        std::vector<uint32_t> words;
        for (unsigned w = 1; w <= 8; w++)
            words.push_back(r.mailbox(w));
        return words;
    };
    const std::vector<uint32_t> turnByTurn = run(0);
    for (uint32_t mask : {0xFFu, 0x3FFu, 0xFFFu, 0x7FFFu}) {
        SCOPED_TRACE("board mask " + std::to_string(mask));
        EXPECT_EQ(run(mask), turnByTurn);
    }
    const uint32_t dma = 1u << OMAP_I_DMA_CH2_CH8;
    const auto& w = turnByTurn;
    EXPECT_LE(w[0], 64u) << "UART3's character";
    EXPECT_EQ(w[1] & 1u, 1u);
    EXPECT_EQ(w[2] & 1u, 0u);
    EXPECT_LE(w[3], 64u) << "level 2's output handed on again";
    EXPECT_LE(w[4], 256u) << "the DMA block";
    EXPECT_EQ(w[5] & dma, dma);
    EXPECT_LE(w[6], 256u) << "the DMA channel's source raised again";
    EXPECT_LE(w[7], 512u) << "the uWire transfer";
}

// The RTC's second and the LCD's step come with every 2^20th turn, before
// the board; the controller enabled before the first step starts its first
// frame at the second, which clears the done bit.
TEST_F(OmapRunLoop, RtcAndLcdStepEvery2To20TurnsBeforeTheBoard)
{
    OmapRig r("pxa_count");
    r.wr(LCD_CONTROL, 0);  // off and written off: done
    r.wr(LCD_CONTROL, 1);
    std::vector<std::string> seen;
    r.runUntil(2 * SECOND + 1, [&](uint32_t n) {
        if (n + 1 == SECOND || n == SECOND || n + 1 == 2 * SECOND || n == 2 * SECOND)
            seen.push_back(std::to_string(n % SECOND == 0) + " sec " + std::to_string(r.rd(RTC_SECONDS)) +
                           " done " + std::to_string(r.rd(LCD_STATUS) & 1));
        return n == 2 * SECOND;
    });
    const std::vector<std::string> expected = {"0 sec 1 done 1", "1 sec 2 done 1", "0 sec 2 done 1",
                                               "1 sec 3 done 0"};
    EXPECT_EQ(seen, expected);
}

TEST_F(OmapRunLoop, HostKeysGoToTheKeypadAloneAndTheStylusToTheBoard)
{
    constexpr unsigned KEY_PIN = 5;
    nullBoard.setup = [](SocPeriphs*, Keypad* kp, VSD*) { ASSERT_TRUE(keypadAddGpioKey(kp, SDLK_a, KEY_PIN, false)); };
    OmapRig r("pxa_count");
    auto keyPin = [&] { return r.rd(GPIO_DATA_INPUT) >> KEY_PIN & 1; };

    std::vector<std::string> log;
    uint32_t turn = 0;
    unsigned boardKeys = 0;
    nullBoard.key = [&](uint32_t, bool) { boardKeys++; };
    nullBoard.touch = [&](int x, int y) {
        log.push_back("touch " + std::to_string(x) + "," + std::to_string(y) + " @" + std::to_string(turn));
    };
    // At the first poll the CPU still counts its instructions: the event
    // comes before the turn's instruction.
    uint32_t countAtFirstPoll = 0;

    dropPendingEvents();
    const std::vector<SDL_Event> events = hostEventScript(SDLK_a);
    for (const SDL_Event& e : events)
        push(e);
    const uint32_t n = uint32_t(events.size());
    std::vector<std::string> pin;
    r.runUntil((n + 1) * EVENT_PERIOD, [&](uint32_t t) {
        turn = t;
        if (t == EVENT_PERIOD + 1)
            countAtFirstPoll = r.soc->cpu->regs[4];
        for (uint32_t k : {1u, 2u, 11u})
            if (t == k * EVENT_PERIOD || t == k * EVENT_PERIOD + 1)
                pin.push_back(std::to_string(keyPin()));
        return t == n * EVENT_PERIOD + 1;
    });
    auto at = [](unsigned i) { return " @" + std::to_string(i * EVENT_PERIOD); };
    const std::vector<std::string> expected = {"touch 10,20" + at(6), "touch 11,21" + at(7), "touch -1,-1" + at(9)};
    EXPECT_EQ(log, expected);
    // Pressed, released, and pressed again by the auto-repeat; each after the
    // board's step of its turn.
    EXPECT_EQ(pin, (std::vector<std::string>{"1", "0", "0", "1", "1", "0"}));
    EXPECT_EQ(boardKeys, 0u) << "the board's key hook is never called";
    EXPECT_EQ(countAtFirstPoll, EVENT_PERIOD);
}

TEST_F(OmapRunLoop, QuitEventEndsTheProgramSayingSo)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            OmapRig r("pxa_count");
            dropPendingEvents();
            SDL_Event quit = {};
            quit.type = SDL_QUIT;
            SDL_PushEvent(&quit);
            socRun(r.soc);
        },
        testing::ExitedWithCode(0), "^quit reqested\n$");
}

}  // namespace
