// Guest programs on the null board: the interrupts of the timers, the
// watchdog, the RTC, the ADC and the LCD reach the guest's handler through
// the interrupt controller at the times their units give, and the accesses
// the SoC refuses stop the emulation. The handlers read timer 1, counting
// down once every second turn, at their first instruction, so that the
// differences of its readings are the intervals in turns, halved.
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

TEST(S3cGuest, TimerInterruptEvery606Turns)
{
    SoC* soc = s3cBoot("s3c_timer_irq");
    ASSERT_NE(s3cRunGuest(soc, 20000), 0u);
    const auto g = groups(soc, 5, 3);
    for (const auto& w : g) {
        EXPECT_EQ(w[1], 10u) << "INTOFFSET";
        EXPECT_EQ(w[2], 1u << 10) << "INTPND";
        EXPECT_EQ(w[3], 1u << 10) << "SRCPND";
        EXPECT_EQ(w[4], 0xFFu) << "INTOFFSET after the acknowledge";
    }
    // 101 timer steps of 3 unit steps of 2 turns.
    EXPECT_EQ(g[0][0] - g[1][0], 303u);
    EXPECT_EQ(g[1][0] - g[2][0], 303u);
}

TEST(S3cGuest, WatchdogInterruptEvery96Turns)
{
    SoC* soc = s3cBoot("s3c_wdt_irq");
    ASSERT_NE(s3cRunGuest(soc, 20000), 0u);
    const auto g = groups(soc, 4, 2);
    for (const auto& w : g) {
        EXPECT_EQ(w[1], 9u) << "INTOFFSET";
        EXPECT_EQ(w[2], kIs2440 ? 1u << 13 : 0u) << "SUBSRCPND";
        EXPECT_EQ(w[3], 2u) << "WTCNT reloaded";
    }
    // Three counter steps of 16 watchdog steps of 2 turns.
    EXPECT_EQ(g[0][0] - g[1][0], 48u);
}

TEST(S3cGuest, RtcTickEvery64Turns)
{
    SoC* soc = s3cBoot("s3c_rtc_tick");
    ASSERT_NE(s3cRunGuest(soc, 20000), 0u);
    const auto g = groups(soc, 2, 3);
    for (const auto& w : g)
        EXPECT_EQ(w[1], 8u) << "INTOFFSET";
    EXPECT_EQ(g[0][0] - g[1][0], 32u);
    EXPECT_EQ(g[1][0] - g[2][0], 32u);
    EXPECT_EQ(s3cMailbox(soc, 6), 0u) << "BCDSEC";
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
    EXPECT_EQ(groups(soc, 2, 2), (std::vector<std::vector<uint32_t>>{{2, 16}, {2, 16}})) << "LCDINTPND, INTOFFSET";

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
