// Guest programs on the null board: the interrupts of the timers, the
// watchdog, the RTC, the ADC and the LCD reach the guest's handler through
// the interrupt controller at the times their units give, and the accesses
// the SoC refuses stop the emulation. The clocked handlers read timer 1,
// counting down once every second turn, at their first instruction, so that
// the differences of its readings are the intervals in turns, halved.
#include "s3c24xx_ADC.h"
#include "s3c24xx_LCD.h"
#include "s3c_harness.h"

#include <SDL.h>
#include <cstring>
#include <gtest/gtest.h>
#include <vector>

namespace {

// Mailbox words `n` at a time, one group per interrupt.
std::vector<std::vector<uint32_t>> groups(SoC* soc, unsigned n, unsigned count)
{
    std::vector<std::vector<uint32_t>> out(count);
    for (unsigned i = 0; i < count * n; i++)
        out[i / n].push_back(s3cMailbox(soc, i));
    return out;
}

// Each handler records the clock, INTOFFSET and its unit's words.
TEST(S3cGuest, TimerWatchdogAndRtcInterruptsAtTheirIntervals)
{
    struct Case {
        const char* guest;
        unsigned irqs;
        uint32_t source;
        uint32_t halfTurns;           // between two interrupts
        std::vector<uint32_t> words;  // after the clock and INTOFFSET
    };
    const Case cases[] = {
        // 101 timer steps of 3 unit steps of 2 turns; INTPND, SRCPND, and
        // INTOFFSET after the acknowledge.
        {"s3c_timer_irq", 3, 10, 303, {1u << 10, 1u << 10, 0xFF}},
        // 3 counter steps of 16 watchdog steps of 2 turns; SUBSRCPND (the
        // S3C2440's sub-source 45) and WTCNT reloaded.
        {"s3c_wdt_irq", 2, 9, 48, {kIs2440 ? 1u << 13 : 0u, 2}},
        // 4 RTC steps of 16 turns; BCDSEC.
        {"s3c_rtc_tick", 3, 8, 32, {0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.guest);
        SoC* soc = s3cBoot(c.guest);
        ASSERT_NE(s3cRunGuest(soc, 20000), 0u);
        const auto g = groups(soc, unsigned(2 + c.words.size()), c.irqs);
        for (unsigned i = 0; i < c.irqs; i++) {
            EXPECT_EQ(g[i][1], c.source) << "INTOFFSET at interrupt " << i;
            EXPECT_EQ(std::vector<uint32_t>(g[i].begin() + 2, g[i].end()), c.words) << "interrupt " << i;
            if (i) {
                EXPECT_EQ(g[i - 1][0] - g[i][0], c.halfTurns) << "interrupt " << i;
            }
        }
    }
}

TEST(S3cGuest, AdcConversionAndPenDownInterrupts)
{
    s3cNullBoard.setup = [](SocPeriphs* sp, Keypad*, VSD*, FILE*) {
        s3c24xxAdcSetAuxAdc(static_cast<S3C24xxAdc*>(sp->adc), 2, 1650);
    };
    SoC* soc = s3cBoot("s3c_adc_irq");
    s3cNullBoard = S3cNullBoard{};
    bool penSent = false;
    ASSERT_NE(s3cRunUntil(soc, 20000,
                          [&](uint32_t) {
                              if (s3cProbeEcho() == 1 && !penSent) {
                                  s3c24xxAdcSetPenPos(soc->adc, 100, 200);
                                  penSent = true;
                              }
                              return false;
                          }),
              0u);
    const auto g = groups(soc, 3, 2);
    EXPECT_EQ(g[0], (std::vector<uint32_t>{31, 1u << 10, 0x8000 | 512})) << "conversion: pen up, 1650 mV";
    EXPECT_EQ(g[1], (std::vector<uint32_t>{31, 1u << 9, 0})) << "pen down";
}

TEST(S3cGuest, LcdFrameReachesTheWindow)
{
    s3cNullBoard.grafArea = true;
    SoC* soc = s3cBoot("s3c_lcd_frame");
    s3cNullBoard = S3cNullBoard{};
    testing::internal::CaptureStderr();
    ASSERT_NE(s3cRunGuest(soc, 50000), 0u);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "SCREEN configured for 64 x 64\n");
    EXPECT_EQ(groups(soc, 2, 2), (std::vector<std::vector<uint32_t>>{{16, 2}, {16, 2}})) << "INTOFFSET, LCDINTPND";

    SDL_Window* win = s3c24xxLcdWindow(soc->lcd);
    ASSERT_NE(win, nullptr);
    int w, h;
    SDL_GetWindowSize(win, &w, &h);
    EXPECT_EQ(w, 64);
    EXPECT_EQ(h, 64 + 24) << "a square screen with the writing area below";
    SDL_Surface* s = SDL_GetWindowSurface(win);
    unsigned wrong = 0;
    for (int y = 0; y < 64; y++) {
        for (int x = 0; x < 64; x++) {
            uint32_t raw = 0;
            memcpy(&raw, static_cast<uint8_t*>(s->pixels) + y * s->pitch + x * s->format->BytesPerPixel,
                   s->format->BytesPerPixel);
            uint8_t r, g, b;
            SDL_GetRGB(raw, s->format, &r, &g, &b);
            const uint16_t px = uint16_t((r >> 3) << 11 | (g >> 2) << 5 | (b >> 3));
            const uint16_t quadrants[] = {0xF800, 0x07E0, 0x001F, 0xFFFF};
            wrong += px != quadrants[(y >= 32) * 2 + (x >= 32)];
        }
    }
    EXPECT_EQ(wrong, 0u);
}

// s3c_access makes one access described in its mailbox.
enum AccessKind : uint32_t { LDR = 0, STR = 1, LDRH = 2, STRB = 3 };

TEST(S3cGuestDeathTest, RefusedAccessesStopTheEmulation)
{
    struct Case {
        uint32_t pa;
        AccessKind kind;
        const char* line;
    };
    const Case cases[] = {
        {0x4A000014, STR, "^Memory write of 4 bytes to PA 0x4a000014 fails\n"},  // INTOFFSET
        {0x4A000008, LDRH,
         "^socIcPrvMemAccessF: Unexpected read of 2 bytes to 0x4a000008\n"
         "Memory read of 2 bytes to PA 0x4a000008 fails\n"},
        {0x56000080, STRB,
         "^socGpioPrvMemAccessF: Unexpected write of 1 bytes to 0x56000080\n"
         "Memory write of 1 bytes to PA 0x56000080 fails\n"},
        {0x51000014, STR, "^Memory write of 4 bytes to PA 0x51000014 fails\n"},  // TCNTO0
        {0x49000000, LDR, "^Memory read of 4 bytes to PA 0x49000000 fails\n"},   // nothing there
    };
    for (const Case& c : cases) {
        EXPECT_DEATH(
            {
                SoC* soc = s3cBoot("s3c_access");
                s3cWrite(soc, MAILBOX, c.pa);
                s3cWrite(soc, MAILBOX + 4, c.kind);
                s3cRunGuest(soc, 10);
            },
            c.line)
            << std::hex << c.pa;
    }
}

}  // namespace
