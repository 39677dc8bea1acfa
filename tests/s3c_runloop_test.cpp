// socRun: the periods of the units' steps, their order within a turn, and
// the host events it takes from SDL. s3c_sled makes every turn from the
// fourth on one access to the test port, so the harness sees every turn.
#include "keys.h"
#include "nand.h"
#include "s3c_harness.h"
#include "sdl_events.h"
#include "soc_GPIO.h"

#include <SDL.h>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

constexpr uint32_t TCFG0 = 0x51000000, TCFG1 = 0x51000004, TCON = 0x51000008, TCNTB0 = 0x5100000C,
                   TCNTO0 = 0x51000014;
constexpr uint32_t WTCON = 0x53000000, WTCNT = 0x53000008;
constexpr uint32_t TICNT = 0x57000044, BCDSEC = 0x57000070;
constexpr uint32_t ADCCON = 0x58000000;
constexpr uint32_t LCDCON1 = 0x4D000000, LCDCON5 = 0x4D000010, LCDSADDR1 = 0x4D000014;
constexpr uint32_t GPFDAT = 0x56000054;
constexpr uint32_t EVENT_PERIOD = 65536;
constexpr uint8_t KEY_PIN = 96;  // GPF0

// The turn of the n-th access to the test port.
uint32_t turnOf(uint32_t n)
{
    return n + 2;
}

uint32_t bcd(uint32_t v)
{
    return v / 10 * 16 + v % 10;
}

// HSTATUS and VSTATUS (LCDCON5 bits 13-16, VSTATUS above) after k LCD steps.
uint32_t lcdStatusAfter(uint32_t k)
{
    static const uint32_t cycle[7] = {0, 1 << 2, 2 << 2, 2 << 2 | 1, 2 << 2 | 2, 2 << 2 | 3, 3 << 2};
    return cycle[k % 7];
}

// What the tests' chip and key callbacks see; the callbacks are plain
// functions, so it lives here.
struct Watch {
    SoC* soc = nullptr;
    uint32_t turn = 0;  // of the last access to the test port
    std::vector<std::string> log;
    // Unit state at the chip's ready edges and at the key's pin change.
    std::vector<uint32_t> readyTurns, tcntoAtReady, lcdAtReady, secAtReady;
    uint32_t keyTurn = 0, tcntoAtKey = 0, wtcntAtKey = 0, lcdAtKey = 0, secAtKey = 0;
};

Watch watch;

uint32_t lcdStatus()
{
    return s3cRead(watch.soc, LCDCON5) >> 13 & 0xF;
}

void chipReady(void*, bool ready)
{
    if (!ready || !watch.soc)
        return;
    watch.readyTurns.push_back(watch.turn + 1);
    watch.tcntoAtReady.push_back(s3cRead(watch.soc, TCNTO0));
    watch.lcdAtReady.push_back(lcdStatus());
    watch.secAtReady.push_back(s3cRead(watch.soc, BCDSEC));
}

void keyPinChanged(void*, uint32_t gpio, bool, bool now)
{
    if (!watch.soc)
        return;
    watch.log.push_back("pin " + std::to_string(gpio) + " " + std::to_string(now) + " @" +
                        std::to_string(watch.turn + 1));
    watch.keyTurn = watch.turn + 1;
    watch.tcntoAtKey = s3cRead(watch.soc, TCNTO0);
    watch.wtcntAtKey = s3cRead(watch.soc, WTCNT);
    watch.lcdAtKey = lcdStatus();
    watch.secAtKey = s3cRead(watch.soc, BCDSEC);
}

class S3cRunLoop : public testing::Test {
protected:
    bool boardHookCalled = false;
    NAND* chip = nullptr;

    SoC* boot()
    {
        s3cNullBoard.setup = [this](SocPeriphs* sp, Keypad* kp, VSD*, FILE*) {
            chip = nandInit(nullptr, &s3cNullNandSpecs(kRev), chipReady, nullptr);
            sp->nand = chip;
            ASSERT_TRUE(keypadAddGpioKey(kp, SDLK_a, KEY_PIN, true));
            socGpioSetNotif(sp->gpio, KEY_PIN, keyPinChanged, nullptr);
        };
        s3cNullBoard.key = [this](uint32_t, bool) { boardHookCalled = true; };
        s3cNullBoard.periodic = [this](uint32_t) { boardHookCalled = true; };
        SoC* soc = s3cBoot("s3c_sled");
        watch = Watch{};
        watch.soc = soc;
        dropPendingEvents();
        return soc;
    }
    void TearDown() override
    {
        s3cNullBoard = S3cNullBoard{};
        watch = Watch{};
        EXPECT_FALSE(boardHookCalled) << "the run loop calls no board hook but deviceTouch";
    }
};

// Every unit set up so that its state tells how many steps it has had: timer
// 0 counts down at every timer step (prescaler 0, MUX 7), the watchdog steps
// every 16 of its steps, the RTC makes a second of 128 steps, a conversion
// ends at the third ADC step and the LCD status moves on at every step.
void armUnits(SoC* soc)
{
    s3cWrite(soc, TCFG0, 0);
    s3cWrite(soc, TCFG1, 7);
    s3cWrite(soc, TCNTB0, 0xFFFF);
    s3cWrite(soc, TCON, 0x0B);
    s3cWrite(soc, WTCON, 0x20);
    s3cWrite(soc, WTCNT, 0x8000);
    s3cWrite(soc, TICNT, 0x80);
    s3cWrite(soc, ADCCON, 1);
    s3cWrite(soc, LCDSADDR1, 0x30000000 >> 1);
    s3cWrite(soc, LCDCON1, 0x79);  // TFT, 16 bpp, 1 x 1, on
}

// The unit steps come at their periods, before the turn's instruction: timers
// and watchdog from turn 2 every 2, ADC and RTC from 16 every 16, NAND from
// 256 every 256, LCD from 4096 every 4096, the host event at 65536. Within a
// turn the timers come before the NAND step, which comes before the LCD and
// RTC steps; the host event comes after all of them.
TEST_F(S3cRunLoop, UnitStepsComeAtTheirPeriodsAndInTheirOrder)
{
    SoC* soc = boot();
    armUnits(soc);
    push(keyEvent(SDL_KEYDOWN, SDLK_a));
    unsigned wrong[6] = {};
    s3cRunUntil(soc, EVENT_PERIOD + 10, [&](uint32_t n) {
        const uint32_t t = turnOf(n);
        watch.turn = t;
        const uint32_t timerSteps = t / 2;
        wrong[0] += s3cRead(soc, TCNTO0) != (timerSteps ? 0xFFFF - timerSteps : 0);
        wrong[1] += s3cRead(soc, WTCNT) != 0x8000 - t / 32;
        wrong[2] += s3cRead(soc, BCDSEC) != bcd(t / 2048);
        wrong[3] += (s3cRead(soc, ADCCON) >> 15) != (t >= 48);
        wrong[4] += lcdStatus() != lcdStatusAfter(t / 4096);
        wrong[5] += (s3cRead(soc, GPFDAT) & 1) != (t >= EVENT_PERIOD);
        // A read address makes the chip busy for one tick: it is ready again
        // at the NAND step of turn 4096.
        if (t == 4000) {
            EXPECT_TRUE(nandWrite(chip, true, false, 0));
            for (int i = 0; i < 5; i++)
                EXPECT_TRUE(nandWrite(chip, false, true, 0));
        }
        return t == EVENT_PERIOD + 2;
    });
    const char* what[6] = {"timer", "watchdog", "RTC", "ADC", "LCD", "host event"};
    for (unsigned i = 0; i < 6; i++)
        EXPECT_EQ(wrong[i], 0u) << what[i];

    ASSERT_EQ(watch.readyTurns, (std::vector<uint32_t>{256, 4096})) << "the chip's ready edges";
    EXPECT_EQ(watch.tcntoAtReady, (std::vector<uint32_t>{0xFFFF - 128, 0xFFFF - 2048})) << "timers first";
    EXPECT_EQ(watch.lcdAtReady[1], lcdStatusAfter(0)) << "the LCD step comes after the NAND step";
    EXPECT_EQ(watch.secAtReady[1], 1u) << "the RTC step comes after the NAND step";

    EXPECT_EQ(watch.keyTurn, EVENT_PERIOD);
    EXPECT_EQ(watch.tcntoAtKey, 0xFFFF - EVENT_PERIOD / 2);
    EXPECT_EQ(watch.wtcntAtKey, 0x8000 - EVENT_PERIOD / 32);
    EXPECT_EQ(watch.lcdAtKey, lcdStatusAfter(EVENT_PERIOD / 4096));
    EXPECT_EQ(watch.secAtKey, bcd(EVENT_PERIOD / 2048));
}

// One event every 65536 turns; keys reach the keypad model alone, the mouse
// reaches deviceTouch while the left button is held.
TEST_F(S3cRunLoop, HostEventsReachTheKeypadAndTheTouchHook)
{
    SoC* soc = boot();
    s3cNullBoard.touch = [](int x, int y) {
        watch.log.push_back("touch " + std::to_string(x) + "," + std::to_string(y) + " @" +
                            std::to_string(watch.turn + 1));
    };
    const std::vector<SDL_Event> events = hostEventScript(SDLK_a);
    for (const SDL_Event& e : events)
        push(e);
    const uint32_t n = uint32_t(events.size());
    s3cRunUntil(soc, (n + 1) * EVENT_PERIOD, [&](uint32_t i) {
        watch.turn = turnOf(i);
        return watch.turn == n * EVENT_PERIOD + 1;
    });
    auto at = [](unsigned i) { return " @" + std::to_string(i * EVENT_PERIOD); };
    const std::vector<std::string> expected = {
        "pin 96 1" + at(1),   "pin 96 0" + at(2),    "touch 10,20" + at(6),
        "touch 11,21" + at(7), "touch -1,-1" + at(9), "pin 96 1" + at(11),  // auto-repeat counts as a press
    };
    EXPECT_EQ(watch.log, expected);
    EXPECT_EQ(s3cRead(soc, GPFDAT) & 1, 1u);
}

TEST(S3cRunLoopDeathTest, QuitEventEndsTheProgramWithStatus0)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            SoC* soc = s3cBoot("s3c_sled");
            dropPendingEvents();
            SDL_Event quit = {};
            quit.type = SDL_QUIT;
            SDL_PushEvent(&quit);
            socRun(soc);
        },
        testing::ExitedWithCode(0), "^quit reqested\n$");
}

}  // namespace
