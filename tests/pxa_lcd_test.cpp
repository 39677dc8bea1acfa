// The PXA LCD controller in the SoC on the null board, stepped by hand, with
// SDL's dummy video driver behind the window: the descriptor state machine,
// its status and interrupt, and the pixels that reach the window in every
// format.
#include "RAM.h"
#include "pxa_IC.h"
#include "pxa_LCD.h"
#include "pxa_harness.h"

#include <SDL.h>
#include <gtest/gtest.h>
#include <utility>
#include <vector>

namespace {

constexpr uint32_t RAM = RAM_BASE;
constexpr uint32_t ICPR = PXA_IC_BASE + 0x10;

constexpr uint32_t LCCR0 = PXA_LCD_BASE + 0x000, LCCR1 = PXA_LCD_BASE + 0x004, LCCR2 = PXA_LCD_BASE + 0x008,
                   LCCR3 = PXA_LCD_BASE + 0x00C, FBR0 = PXA_LCD_BASE + 0x020, LCSR = PXA_LCD_BASE + 0x038,
                   FDADR0 = PXA_LCD_BASE + 0x200, FSADR0 = PXA_LCD_BASE + 0x204, FIDR0 = PXA_LCD_BASE + 0x208,
                   LDCMD0 = PXA_LCD_BASE + 0x20C;

constexpr uint32_t ENB = 1u << 0, IUM = 1u << 5, DIS = 1u << 10, QDM = 1u << 11, BM = 1u << 20, OUM = 1u << 21;
constexpr uint32_t LDD = 0x0001, SOF = 0x0002, QD = 0x0080, EOF_ = 0x0100, BS = 0x0200;
constexpr uint32_t EOFINT = 1u << 21, SOFINT = 1u << 22, PAL = 1u << 26;

constexpr uint32_t DESC_PAL = RAM + 0x100;
constexpr uint32_t DESC_FRAME = RAM + 0x110;
constexpr uint32_t DESC_OTHER = RAM + 0x120;
constexpr uint32_t PAL_SRC = RAM + 0x1000;
constexpr uint32_t FB = RAM + 0x10000;

// A frame is converted once in this many frame descriptors, each of which
// takes three steps.
constexpr unsigned DRAWN_EVERY = 64;
constexpr unsigned STEPS_PER_DESCRIPTOR = 3;

// The palette the tests load: a few plain colours and a grey ramp.
uint16_t palEntry(unsigned i)
{
    switch (i) {
    case 0: return 0x0020;
    case 1: return 0xF800;
    case 2: return 0x07E0;
    case 3: return 0x001F;
    case 15: return 0xFFE0;
    case 255: return 0xF81F;
    default: return uint16_t(0x0841 * i);
    }
}

struct LcdRig {
    SoC* soc;
    PxaLcd* lcd;

    explicit LcdRig(bool grafArea = false)
    {
        nullBoard.grafArea = grafArea;
        soc = pxaBoot(0);
        nullBoard.grafArea = false;
        lcd = soc->lcd;
    }

    uint32_t rd(uint32_t pa) { return pxaRead(soc, pa); }
    void wr(uint32_t pa, uint32_t v) { pxaWrite(soc, pa, v); }
    uint32_t& word(uint32_t pa) { return soc->ram->buf[(pa - RAM) / 4]; }
    bool irq() { return rd(ICPR) >> PXA_I_LCD & 1; }

    void descriptor(uint32_t at, uint32_t next, uint32_t src, uint32_t cmd)
    {
        word(at) = next;
        word(at + 4) = src;
        word(at + 8) = 0xF1D;
        word(at + 12) = cmd;
    }
    void loadPalette()
    {
        for (unsigned i = 0; i < 256; i += 2)
            word(PAL_SRC + 2 * i) = palEntry(i) | uint32_t(palEntry(i + 1)) << 16;
    }
    // w x h pixels in `format`; the frames come from FB, first (when given)
    // after a palette load.
    void setup(uint32_t w, uint32_t h, unsigned format, uint32_t frameLen, bool palette = true,
               uint32_t lccr0 = ENB)
    {
        loadPalette();
        descriptor(DESC_PAL, DESC_FRAME, PAL_SRC, PAL | 512);
        descriptor(DESC_FRAME, DESC_FRAME, FB, frameLen);
        wr(LCCR1, w - 1);
        wr(LCCR2, h - 1);
        wr(LCCR3, format << 24);
        wr(FDADR0, palette ? DESC_PAL : DESC_FRAME);
        wr(LCCR0, lccr0);
    }
    void steps(unsigned n)
    {
        for (unsigned i = 0; i < n; i++)
            pxaLcdFrame(lcd);
    }
    void descriptors(unsigned n) { steps(STEPS_PER_DESCRIPTOR * n); }

    SDL_Window* window() { return pxaLcdWindow(lcd); }
    // The window pixel at (x, y), back in RGB565.
    uint16_t shown(int x, int y)
    {
        SDL_Surface* s = SDL_GetWindowSurface(window());
        uint32_t px = 0;
        memcpy(&px, static_cast<uint8_t*>(s->pixels) + y * s->pitch + x * s->format->BytesPerPixel,
               s->format->BytesPerPixel);
        uint8_t r, g, b;
        SDL_GetRGB(px, s->format, &r, &g, &b);
        return uint16_t((r >> 3) << 11 | (g >> 2) << 5 | b >> 3);
    }
};

// Each format over an 8 x 4 screen: the frame words and the hand-computed
// colours of some of the 32 pixels, counted along the rows.
TEST(PxaLcd, PixelFormats)
{
    struct Case {
        unsigned format;
        std::vector<uint32_t> words;
        std::vector<std::pair<unsigned, uint16_t>> pixels;
    };
    const Case cases[] = {
        {0, {0x800000A5},
         {{0, 0xF800}, {1, 0x0020}, {2, 0xF800}, {3, 0x0020}, {4, 0x0020}, {5, 0xF800}, {6, 0x0020}, {7, 0xF800},
          {8, 0x0020}, {30, 0x0020}, {31, 0xF800}}},
        {1, {0x000000E4, 0xC0000000},
         {{0, 0x0020}, {1, 0xF800}, {2, 0x07E0}, {3, 0x001F}, {4, 0x0020}, {16, 0x0020}, {31, 0x001F}}},
        {2, {0x12345678, 0x000000F1, 0, 0},
         {{0, 0x4208}, {1, 0x39C7}, {2, 0x3186}, {3, 0x2945}, {4, 0x2104}, {5, 0x001F}, {6, 0x07E0}, {7, 0xF800},
          {8, 0xF800}, {9, 0xFFE0}, {10, 0x0020}}},
        {3, {0x04030201, 0x000000FF, 0, 0, 0, 0, 0, 0},
         {{0, 0xF800}, {1, 0x07E0}, {2, 0x001F}, {3, 0x2104}, {4, 0xF81F}, {5, 0x0020}}},
        {4, {0xF800001F, 0x12345678, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xFFFF07E0},
         {{0, 0x001F}, {1, 0xF800}, {2, 0x5678}, {3, 0x1234}, {4, 0x0000}, {30, 0x07E0}, {31, 0xFFFF}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("format " + std::to_string(c.format));
        LcdRig r;
        for (size_t i = 0; i < c.words.size(); i++)
            r.word(FB + 4 * uint32_t(i)) = c.words[i];
        r.setup(8, 4, c.format, uint32_t(4 * c.words.size()));
        r.descriptors(1 + DRAWN_EVERY);
        ASSERT_NE(r.window(), nullptr);
        for (auto [p, colour] : c.pixels)
            EXPECT_EQ(r.shown(int(p % 8), int(p / 8)), colour) << "pixel " << p;
    }
}

TEST(PxaLcd, UnusedFormatsDrawNothing)
{
    for (unsigned format : {5u, 6u, 7u}) {
        LcdRig r;
        r.setup(8, 4, format, 64);
        r.descriptors(1 + DRAWN_EVERY);
        EXPECT_EQ(r.window(), nullptr) << format;
    }
}

// A 320 x 320 screen: the window is made once, at the first drawn frame, with
// the writing area below the screen on a board that has one.
TEST(PxaLcd, WindowIsMadeOnceAtTheFirstDrawnFrame)
{
    for (bool grafArea : {false, true}) {
        SCOPED_TRACE(grafArea ? "with writing area" : "without writing area");
        LcdRig r(grafArea);
        const uint32_t len = 320 * 320 * 2;
        for (uint32_t i = 0; i < len / 4; i++)
            r.word(FB + 4 * i) = 0xF800F800;
        testing::internal::CaptureStderr();
        r.setup(320, 320, 4, len, false);
        r.descriptors(DRAWN_EVERY - 1);
        EXPECT_EQ(r.window(), nullptr);
        r.descriptors(1);
        ASSERT_NE(r.window(), nullptr);
        r.descriptors(DRAWN_EVERY);
        EXPECT_EQ(testing::internal::GetCapturedStderr(), "SCREEN configured for 320 x 320\n");
        int w, h;
        SDL_GetWindowSize(r.window(), &w, &h);
        EXPECT_EQ(w, 320);
        EXPECT_EQ(h, grafArea ? 440 : 320);
        EXPECT_STREQ(SDL_GetWindowTitle(r.window()), "Orvex");
        EXPECT_EQ(r.shown(0, 0), 0xF800);
        EXPECT_EQ(r.shown(319, 319), 0xF800);
        if (grafArea) {
            EXPECT_EQ(r.shown(160, 400), 0x0000) << "the writing area stays empty";
        }
    }
}

TEST(PxaLcd, PaletteDescriptorsDoNotCountAsFrames)
{
    LcdRig r;
    r.setup(8, 4, 3, 32);
    // Frame, palette, frame, palette, ...
    r.descriptor(DESC_FRAME, DESC_PAL, FB, 32);
    r.descriptors(2 * (DRAWN_EVERY - 1));
    EXPECT_EQ(r.window(), nullptr);
    r.descriptors(2);
    EXPECT_NE(r.window(), nullptr);
}

// A load of 0x1000 bytes takes the whole palette and no more; one of 6 bytes
// reads two words and leaves the entries after the third alone.
TEST(PxaLcd, PaletteLoadLengths)
{
    LcdRig r;
    r.loadPalette();
    for (unsigned i = 256; i < 2048; i++)  // beyond the palette: must not be taken
        reinterpret_cast<uint16_t*>(&r.word(PAL_SRC))[i] = 0xBAD0;
    r.word(PAL_SRC + 0x800) = 0x11112222;
    r.word(PAL_SRC + 0x804) = 0x44443333;
    r.descriptor(DESC_PAL, DESC_OTHER, PAL_SRC, PAL | 0x1000);
    r.descriptor(DESC_OTHER, DESC_FRAME, PAL_SRC + 0x800, PAL | 6);
    r.descriptor(DESC_FRAME, DESC_FRAME, FB, 32);
    r.word(FB) = 0x03020100;
    r.word(FB + 4) = 0x000000FF;
    r.wr(LCCR1, 7);
    r.wr(LCCR2, 3);
    r.wr(LCCR3, 3 << 24);
    r.wr(FDADR0, DESC_PAL);
    r.wr(LCCR0, ENB);
    r.descriptors(2 + DRAWN_EVERY);
    ASSERT_NE(r.window(), nullptr);
    EXPECT_EQ(r.shown(0, 0), 0x2222);
    EXPECT_EQ(r.shown(1, 0), 0x1111);
    EXPECT_EQ(r.shown(2, 0), 0x3333);
    EXPECT_EQ(r.shown(3, 0), palEntry(3)) << "the fourth entry keeps its colour";
    EXPECT_EQ(r.shown(4, 0), palEntry(255));
}

// Start of frame interrupts through the fixed mask, end of frame only sets
// its status.
TEST(PxaLcd, DescriptorCycleStatusAndInterrupt)
{
    LcdRig r;
    r.setup(8, 4, 4, 64, false);
    r.descriptor(DESC_FRAME, DESC_FRAME, FB, SOFINT | EOFINT | 64);
    r.steps(1);
    EXPECT_EQ(r.rd(FSADR0), FB) << "fetched";
    EXPECT_EQ(r.rd(FIDR0), 0xF1Du);
    EXPECT_EQ(r.rd(LDCMD0), SOFINT | EOFINT | 64);
    EXPECT_EQ(r.rd(LCSR), 0u);
    r.steps(1);
    EXPECT_EQ(r.rd(LCSR), SOF);
    EXPECT_TRUE(r.irq());
    r.wr(LCSR, SOF);
    EXPECT_FALSE(r.irq());
    r.steps(1);
    EXPECT_EQ(r.rd(LCSR), EOF_);
    EXPECT_FALSE(r.irq());
    r.steps(2);
    EXPECT_EQ(r.rd(LCSR), EOF_ | SOF);
    EXPECT_TRUE(r.irq());
    r.wr(LCSR, 0xFFFF);
    EXPECT_EQ(r.rd(LCSR), 0u);
    EXPECT_FALSE(r.irq());
}

// Disable done interrupts only with LCCR0 bit 11, branch taken only with bit
// 20; quick disable always does. Bits 5 and 21 add the FIFO underrun bits,
// which nothing sets.
TEST(PxaLcd, DisableAndBranchStatusAndTheirMasks)
{
    for (uint32_t extra : {0u, QDM | BM | IUM | OUM}) {
        SCOPED_TRACE(extra ? "with the mask bits" : "without");
        const bool through = extra != 0;
        {
            LcdRig r;
            r.setup(8, 4, 4, 64, false, ENB | extra);
            r.wr(LCCR0, ENB | DIS | extra);
            r.steps(1);
            EXPECT_EQ(r.rd(LCSR), LDD);
            EXPECT_EQ(r.rd(LCCR0), DIS | extra) << "disable clears enable";
            EXPECT_EQ(r.irq(), through);
            r.steps(1);
            EXPECT_EQ(r.rd(LCSR), LDD) << "nothing runs while disabled";
        }
        {
            LcdRig r;
            r.setup(8, 4, 4, 64, false, ENB | extra);
            r.descriptor(DESC_OTHER, DESC_OTHER, FB + 0x100, 64);
            r.steps(2);
            r.wr(FBR0, DESC_OTHER | 3);
            r.steps(1);
            EXPECT_EQ(r.rd(LCSR), 0u) << "the branch waits for the next fetch";
            r.steps(1);
            EXPECT_EQ(r.rd(LCSR), BS);
            EXPECT_EQ(r.rd(FBR0), DESC_OTHER | 2);
            EXPECT_EQ(r.rd(FSADR0), FB + 0x100);
            EXPECT_EQ(r.rd(FDADR0), DESC_OTHER);
            EXPECT_EQ(r.irq(), through);
            r.wr(LCSR, BS);
            r.wr(LCCR0, extra);
            EXPECT_EQ(r.rd(LCSR), 0u) << "quick disable shows at the next step";
            r.steps(1);
            EXPECT_EQ(r.rd(LCSR), QD);
            EXPECT_TRUE(r.irq());
        }
    }
}

// Turning the controller off and on starts over at the fetch.
TEST(PxaLcd, ReenableStartsWithAFetch)
{
    LcdRig r;
    r.setup(8, 4, 4, 64, false);
    r.descriptor(DESC_OTHER, DESC_OTHER, FB + 0x100, 64);
    r.steps(2);
    r.wr(LCCR0, 0);
    r.steps(1);
    r.wr(FDADR0, DESC_OTHER);
    r.wr(LCCR0, ENB);
    r.steps(1);
    EXPECT_EQ(r.rd(FSADR0), FB + 0x100);
}

TEST(PxaLcd, RegisterMap)
{
    LcdRig r;
    for (uint32_t off : {0x018u, 0x034u, 0x300u, 0xFFCu}) {
        r.wr(PXA_LCD_BASE + off, 0xFFFFFFFF);
        EXPECT_EQ(r.rd(PXA_LCD_BASE + off), 0u) << std::hex << off;
    }
    // The current descriptor's words come from memory only.
    for (uint32_t reg : {FSADR0, FIDR0, LDCMD0}) {
        r.wr(reg, 0x1234);
        EXPECT_EQ(r.rd(reg), 0u);
    }
    const uint32_t stored[] = {0x004, 0x014, 0x020, 0x030, 0x03C, 0x040, 0x044, 0x110, 0x114, 0x260};
    for (uint32_t off : stored) {
        r.wr(PXA_LCD_BASE + off, 0xA5A50000 | off);
        EXPECT_EQ(r.rd(PXA_LCD_BASE + off), 0xA5A50000 | off) << std::hex << off;
    }
    uint32_t v = 0;
    testing::internal::CaptureStderr();
    EXPECT_FALSE(pxaTryAccess(r.soc, LCCR0, 2, true, &v));
    EXPECT_FALSE(pxaTryAccess(r.soc, LCSR, 1, false, &v));
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "pxaLcdPrvMemAccessF: Unexpected write of 2 bytes to 0x44000000\n"
              "pxaLcdPrvMemAccessF: Unexpected read of 1 bytes to 0x44000038\n");
}

// A frame shorter than the screen goes on in the next drawn frame; a drawn
// frame in an unused format adds nothing to the picture.
TEST(PxaLcd, PictureSpansDrawnFrames)
{
    LcdRig r;
    for (uint32_t i = 0; i < 8; i++)
        r.word(FB + 4 * i) = 0x001F001F;
    r.setup(8, 4, 4, 32, false);
    r.descriptors(DRAWN_EVERY);
    ASSERT_NE(r.window(), nullptr);
    EXPECT_EQ(r.shown(0, 0), 0x0000) << "half a picture is not shown yet";
    r.wr(LCCR3, 5 << 24);
    r.descriptors(DRAWN_EVERY);
    r.wr(LCCR3, 4 << 24);
    for (uint32_t i = 0; i < 8; i++)
        r.word(FB + 4 * i) = 0x07E007E0;
    r.descriptors(DRAWN_EVERY);
    EXPECT_EQ(r.shown(0, 0), 0x001F);
    EXPECT_EQ(r.shown(7, 1), 0x001F);
    EXPECT_EQ(r.shown(0, 2), 0x07E0);
    EXPECT_EQ(r.shown(7, 3), 0x07E0);
}

// The surface keeps the size of the first drawn frame; a later, larger screen
// is cut to it, a smaller one fills its top-left part. An odd width pads the
// surface's rows.
TEST(PxaLcd, LaterGeometryIsClippedToTheSurface)
{
    LcdRig r;
    const uint32_t len = 16 * 8 * 2;
    auto pattern = [&](uint32_t w, uint32_t h, uint16_t base) {
        for (uint32_t p = 0; p < w * h; p++)
            reinterpret_cast<uint16_t*>(&r.word(FB))[p] = uint16_t(base + (p / w) * 0x20 + p % w);
    };
    pattern(3, 2, 0x1000);
    r.setup(3, 2, 4, 12, false);
    r.descriptors(DRAWN_EVERY);
    ASSERT_NE(r.window(), nullptr);
    for (int y = 0; y < 2; y++)
        for (int x = 0; x < 3; x++)
            EXPECT_EQ(r.shown(x, y), 0x1000 + y * 0x20 + x) << x << "," << y;

    r.descriptor(DESC_FRAME, DESC_FRAME, FB, len);
    r.wr(LCCR1, 15);
    r.wr(LCCR2, 7);
    pattern(16, 8, 0x2000);
    r.descriptors(DRAWN_EVERY);
    for (int y = 0; y < 2; y++)
        for (int x = 0; x < 3; x++)
            EXPECT_EQ(r.shown(x, y), 0x2000 + y * 0x20 + x) << x << "," << y;
    int w, h;
    SDL_GetWindowSize(r.window(), &w, &h);
    EXPECT_EQ(w * 100 + h, 302);

    r.descriptor(DESC_FRAME, DESC_FRAME, FB, 4);
    r.wr(LCCR1, 1);
    r.wr(LCCR2, 0);
    pattern(2, 1, 0x3000);
    r.descriptors(DRAWN_EVERY);
    EXPECT_EQ(r.shown(0, 0), 0x3000);
    EXPECT_EQ(r.shown(1, 0), 0x3001);
    EXPECT_EQ(r.shown(2, 0), 0x2002) << "outside the smaller picture";
}

}  // namespace
