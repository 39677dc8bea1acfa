// The S3C24xx LCD controller stepped directly: the status cycle with its
// frame-sync interrupt, the window's geometry, and every pixel format as it
// reaches the window (SDL's dummy video driver keeps the window surface in
// memory).
#include "s3c24xx_IC.h"
#include "s3c24xx_LCD.h"
#include "s3c_harness.h"

#include <SDL.h>
#include <cstring>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

constexpr uint32_t L = S3C24XX_LCD_BASE;
constexpr uint32_t LCDCON1 = L + 0x00, LCDCON2 = L + 0x04, LCDCON3 = L + 0x08, LCDCON5 = L + 0x10;
constexpr uint32_t LCDSADDR1 = L + 0x14, LCDSADDR3 = L + 0x1C;
constexpr uint32_t REDLUT = L + 0x20, GREENLUT = L + 0x24, BLUELUT = L + 0x28, TPAL = L + 0x50;
constexpr uint32_t LCDINTPND = L + 0x54, LCDSRCPND = L + 0x58, LCDINTMSK = L + 0x5C, LPCSEL = L + 0x60;
constexpr uint32_t PALETTE = L + 0x400;
constexpr uint32_t FRAME = 0x30001000;
constexpr uint32_t SRCPND = S3C24XX_IC_BASE;
// The frame is drawn at the fifth step of the first cycle.
constexpr unsigned FIRST_DRAW = 5;

constexpr uint32_t lcdcon1(unsigned bpp, unsigned pnr, bool on = true)
{
    return bpp << 1 | pnr << 5 | (on ? 1 : 0);
}

constexpr unsigned PNR_TFT = 3;

class S3cLcd : public testing::Test {
protected:
    SoC* soc = nullptr;
    void TearDown() override { s3cNullBoard = S3cNullBoard{}; }
    void boot(bool grafArea = false)
    {
        s3cNullBoard.grafArea = grafArea;
        soc = s3cBoot();
    }
    uint32_t rd(uint32_t pa) { return s3cRead(soc, pa); }
    void wr(uint32_t pa, uint32_t v) { s3cWrite(soc, pa, v); }
    void steps(unsigned n)
    {
        while (n--)
            s3c24xxLcdPeriodic(soc->lcd);
    }
    // w x h pixels of mode `bpp` from FRAME, switched on.
    void screen(unsigned bpp, uint32_t w, uint32_t h, unsigned pnr = PNR_TFT)
    {
        wr(LCDCON2, (h - 1) << 14);
        wr(LCDCON3, (w - 1) << 8);
        wr(LCDSADDR1, FRAME >> 1);
        wr(LCDCON1, lcdcon1(bpp, pnr));
    }
    void frameWords(const std::vector<uint32_t>& words)
    {
        for (size_t i = 0; i < words.size(); i++)
            wr(FRAME + 4 * uint32_t(i), words[i]);
    }
    SDL_Window* window() { return s3c24xxLcdWindow(soc->lcd); }
    // A window pixel back in RGB565: SDL widens the guest's 5 and 6 bits by
    // repeating their top bits, so the top bits are the guest's.
    uint16_t px(int x, int y)
    {
        SDL_Surface* s = SDL_GetWindowSurface(window());
        uint32_t raw = 0;
        memcpy(&raw, static_cast<uint8_t*>(s->pixels) + y * s->pitch + x * s->format->BytesPerPixel,
               s->format->BytesPerPixel);
        uint8_t r, g, b;
        SDL_GetRGB(raw, s->format, &r, &g, &b);
        return uint16_t((r >> 3) << 11 | (g >> 2) << 5 | (b >> 3));
    }
    std::vector<uint16_t> row(int y, int n)
    {
        std::vector<uint16_t> out;
        for (int x = 0; x < n; x++)
            out.push_back(px(x, y));
        return out;
    }
    void windowSize(int* w, int* h) { SDL_GetWindowSize(window(), w, h); }
};

TEST_F(S3cLcd, ResetValuesAndRegisterFields)
{
    boot();
    EXPECT_EQ(rd(LCDINTMSK), 3u);
    EXPECT_EQ(rd(LPCSEL), 4u);
    wr(LCDCON5, 0xFFFFFFFF);
    EXPECT_EQ(rd(LCDCON5), 0xFFFu) << "the status bits are the controller's";
    wr(LCDCON1, 0xFFFFFFFF);
    EXPECT_EQ(rd(LCDCON1), 0x3FFFFu) << "LINECNT is read-only";
    wr(LPCSEL, 0);
    EXPECT_EQ(rd(LPCSEL), 4u);
    wr(PALETTE + 4 * 255, 0x1234ABCD);
    EXPECT_EQ(rd(PALETTE + 4 * 255), 0xABCDu);
    EXPECT_EQ(rd(L + 0x68), 0u);
    uint32_t v = 0;
    for (uint32_t off : {0x2Cu, 0x48u, 0x64u, 0x6Cu, 0x3FCu})
        EXPECT_FALSE(s3cTryAccess(soc, L + off, 4, false, &v)) << std::hex << off;
    EXPECT_FALSE(s3cTryAccess(soc, L + 0x68, 4, true, &v));
}

// The status cycles through seven steps; the frame-sync request of the
// second step lasts one step and is latched in LCDINTPND when unmasked and held there.
TEST_F(S3cLcd, StatusCycleAndFrameSyncInterrupt)
{
    boot();
    wr(LCDINTMSK, 1);  // frame sync unmasked
    wr(LCDCON5, 0);
    steps(1);
    EXPECT_EQ(rd(LCDCON5) >> 13, 0u) << "nothing moves while ENVID is clear";
    screen(12, 4, 1);
    const uint32_t status[] = {1 << 2, 2 << 2, 2 << 2 | 1, 2 << 2 | 2, 2 << 2 | 3, 3 << 2, 0, 1 << 2};
    for (unsigned i = 0; i < std::size(status); i++) {
        steps(1);
        EXPECT_EQ(rd(LCDCON5) >> 13, status[i]) << "step " << i + 1;
        // The request comes at the step that leaves VSTATUS 1.
        EXPECT_EQ(rd(LCDSRCPND), (status[i] == 2 << 2) ? 2u : 0u) << "step " << i + 1;
        EXPECT_EQ(rd(LCDINTPND), i ? 2u : 0u) << "step " << i + 1;
        EXPECT_EQ(rd(SRCPND) >> S3C24XX_I_LCD & 1, i ? 1u : 0u) << "step " << i + 1;
    }
    wr(LCDINTPND, 2);
    wr(SRCPND, 1u << S3C24XX_I_LCD);
    EXPECT_EQ(rd(LCDINTPND), 0u);
    EXPECT_EQ(rd(SRCPND) >> S3C24XX_I_LCD & 1, 0u);
    wr(LCDCON1, lcdcon1(12, PNR_TFT, false));
    steps(14);
    EXPECT_EQ(rd(LCDCON5) >> 13, 1u << 2) << "clearing ENVID freezes the status";
}

// LINECNT counts the cycles: a picture every LINEVAL + 1 cycles, the first
// in the first cycle. The test sees a frame by its read of the frame buffer.
TEST_F(S3cLcd, PictureEveryLinevalPlusOneCycles)
{
    boot();
    screen(12, 2, 3);
    frameWords({0x11112222, 0x33334444, 0x55556666});
    steps(FIRST_DRAW);
    EXPECT_EQ(rd(LCDCON1) >> 18, 2u) << "LINECNT = LINEVAL";
    EXPECT_EQ(px(0, 2), 0x5555);
    wr(FRAME + 8, 0x77778888);
    for (unsigned cycle = 1; cycle <= 2; cycle++) {
        steps(7);
        EXPECT_EQ(rd(LCDCON1) >> 18, 2u - cycle);
        EXPECT_EQ(px(0, 2), 0x5555) << "cycle " << cycle;
    }
    steps(7);
    EXPECT_EQ(px(0, 2), 0x7777);
}

TEST_F(S3cLcd, WindowSizeFromTheFirstFrame)
{
    struct Case {
        bool grafArea;
        unsigned pnr;
        uint32_t hozval1, lineval1;
        std::string line;
        int w, h;
    };
    const Case cases[] = {
        {true, PNR_TFT, 160, 160, "SCREEN configured for 160 x 160\n", 160, 220},
        {false, PNR_TFT, 160, 160, "SCREEN configured for 160 x 160\n", 160, 160},
        {true, PNR_TFT, 240, 320, "SCREEN configured for 240 x 320\n", 240, 320},  // not square
        {false, 2, 120, 4, "SCREEN configured for 320 x 4\n", 320, 4},            // 8-bit STN
        {false, 1, 60, 4, "SCREEN configured for 80 x 4\n", 80, 4},               // 4-bit STN
        {false, 0, 60, 4, "SCREEN configured for 80 x 8\n", 80, 8},               // dual scan
    };
    for (const Case& c : cases) {
        boot(c.grafArea);
        screen(12, c.hozval1, c.lineval1, c.pnr);
        testing::internal::CaptureStderr();
        steps(FIRST_DRAW);
        EXPECT_EQ(testing::internal::GetCapturedStderr(), c.line);
        int w, h;
        windowSize(&w, &h);
        EXPECT_EQ(w, c.w) << c.line;
        EXPECT_EQ(h, c.h) << c.line;
    }
}

TEST_F(S3cLcd, EveryPixelFormatReachesTheWindow)
{
    struct Case {
        unsigned bpp;
        std::vector<uint32_t> words;
        std::vector<uint16_t> pixels;  // from the left
    };
    const Case cases[] = {
        {0, {0xA0000000}, {0x0000, 0xFFFF, 0x0000, 0xFFFF}},  // 1 bpp: a set bit is black
        {8, {0x40000000}, {0xFFFF, 0x0000, 0xFFFF}},
        {1, {0x1B000000}, {0xFFFF, 0xA554, 0x52AA, 0x0000}},  // 2 bpp grey
        {9, {0xE4000000}, {0x0000, 0x52AA, 0xA554, 0xFFFF}},
        {2, {0x0123456F}, {0xFFFF, 0xEF7D, 0xDEFB, 0xCE59, 0xBDD7, 0xAD55, 0x9CD3, 0x0000}},  // 4 bpp grey
        {10, {0xF8000000}, {0x0000, 0x73AE, 0xFFFF}},
        {3, {0xFF00E31C}, {0xFF7F, 0x1000, 0xF81F, 0x1760}},  // 8 bpp STN through the tables below
        {4, {0xF000F000, 0xF0000000, 0}, {0xF800, 0x07E0, 0x001F}},  // 12 bpp packed nibbles
        {5, {0x0F0000F0}, {0xF800, 0x07E0}},                         // 12 bpp, a halfword a pixel
        {6, {0xF80007E0}, {0xF800, 0x07E0}},                         // 16 bpp STN: top bits of each field
        {11, {0x12000000}, {0xABCD, 0x0000}},                        // 8 bpp TFT through the palette
        {12, {0x11223344}, {0x1122, 0x3344}},                        // 16 bpp TFT
        {13, {0x00FF8040}, {0xFC08}},                                // 24 bpp TFT
    };
    for (const Case& c : cases) {
        boot();
        wr(REDLUT, 0xFDB97531);
        wr(GREENLUT, 0xECA86420);
        wr(BLUELUT, 0xF840);
        wr(PALETTE + 4 * 0x12, 0xABCD);
        frameWords(c.words);
        screen(c.bpp, 8, 1);
        testing::internal::CaptureStderr();
        steps(FIRST_DRAW);
        testing::internal::GetCapturedStderr();
        EXPECT_EQ(row(0, int(c.pixels.size())), c.pixels) << "BPPMODE " << c.bpp;
    }
}

TEST_F(S3cLcd, SwapBitsArrangeTheWordBeforeThePixels)
{
    struct Case {
        uint32_t lcdcon5;
        std::vector<uint16_t> pixels;
    };
    const Case cases[] = {
        {0, {0x1122, 0x3344}},
        {2, {0x4433, 0x2211}},  // BSWP
        {1, {0x3344, 0x1122}},  // HWSWP
        {3, {0x2211, 0x4433}},  // both
    };
    for (const Case& c : cases) {
        boot();
        frameWords({0x11223344});
        wr(LCDCON5, c.lcdcon5);
        screen(12, 2, 1);
        testing::internal::CaptureStderr();
        steps(FIRST_DRAW);
        testing::internal::GetCapturedStderr();
        EXPECT_EQ(row(0, 2), c.pixels) << "LCDCON5 " << c.lcdcon5;
    }
}

// Lines are whole words apart plus OFFSIZE halfwords, and a start that is
// only halfword-aligned is read as it stands.
TEST_F(S3cLcd, LineOffsetAndHalfwordStart)
{
    boot();
    frameWords({0x11112222, 0xDEADBEEF, 0x33334444, 0x55556666});
    wr(LCDSADDR3, 2 << 11);  // two halfwords after each line
    screen(12, 2, 2);
    testing::internal::CaptureStderr();
    steps(FIRST_DRAW);
    EXPECT_EQ(row(0, 2), (std::vector<uint16_t>{0x1111, 0x2222}));
    EXPECT_EQ(row(1, 2), (std::vector<uint16_t>{0x3333, 0x4444}));
    wr(LCDSADDR3, 0);
    wr(LCDSADDR1, (FRAME + 2) >> 1);
    steps(14);  // LINEVAL 1: a picture every second cycle
    testing::internal::GetCapturedStderr();
    EXPECT_EQ(row(0, 2), (std::vector<uint16_t>{0xBEEF, 0x1111})) << "bytes 2-5 of the frame";
}

TEST_F(S3cLcd, TpalFillsThePictureWithoutReadingTheFrame)
{
    boot();
    screen(12, 4, 2);
    wr(LCDSADDR1, 0x20000000 >> 1);  // nothing there: a read would stop the emulation
    wr(TPAL, 0x01FF0000);
    testing::internal::CaptureStderr();
    steps(FIRST_DRAW);
    testing::internal::GetCapturedStderr();
    for (int y = 0; y < 2; y++)
        EXPECT_EQ(row(y, 4), std::vector<uint16_t>(4, 0xF800));
}

TEST_F(S3cLcd, ModesWithoutAFormatStopTheEmulation)
{
    for (unsigned bpp : {7u, 14u, 15u}) {
        EXPECT_DEATH(
            {
                boot();
                screen(bpp, 4, 1);
                steps(FIRST_DRAW);
            },
            "LCD color mode 0x0" + std::string(1, "0123456789abcdef"[bpp]) + "\n")
            << bpp;
    }
}

}  // namespace
