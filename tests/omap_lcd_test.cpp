// The OMAP LCD controller and its DMA in the SoC on the null board, stepped
// by hand, with SDL's dummy video driver behind the window: the state
// machine, the palette and pixel formats, the two buffers, the status and
// interrupt lines, and the window.
#include "machine.h"
#include "omap_IC.h"
#include "omap_LCD.h"
#include "omap_harness.h"
#include "window_pixel.h"

#include <SDL.h>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

constexpr uint32_t CONTROL = OMAP_LCD_BASE + 0x00, TIMING0 = OMAP_LCD_BASE + 0x04, TIMING1 = OMAP_LCD_BASE + 0x08,
                   STATUS = OMAP_LCD_BASE + 0x10, SUBPANEL = OMAP_LCD_BASE + 0x14;
constexpr uint32_t DMA_CTRL = OMAP_LCD_DMA_BASE + 0x00, DMA_TOP0 = OMAP_LCD_DMA_BASE + 0x02,
                   DMA_TOP1 = OMAP_LCD_DMA_BASE + 0x0A, DMA_BOT1 = OMAP_LCD_DMA_BASE + 0x0E;
constexpr uint32_t EN = 1u << 0, MONO = 1u << 1, DONE_IE = 1u << 3;
constexpr uint32_t PLM_DATA_ONLY = 2u << 20;
constexpr uint32_t DONE = 0x01, LOADED = 0x40;
constexpr uint32_t FB0 = RAM_BASE + 0x1000, FB1 = RAM_BASE + 0x4000;

// A palette entry's colour from 4-bit components.
constexpr uint16_t entry(unsigned r, unsigned g, unsigned b)
{
    return uint16_t(r << 8 | g << 4 | b);
}
struct LcdRig : OmapRig {
    explicit LcdRig(bool grafArea = false) : OmapRig(boot(grafArea)) {}
    static std::string boot(bool grafArea)
    {
        nullBoard.grafArea = grafArea;
        return "";
    }
    ~LcdRig() { nullBoard.grafArea = false; }

    void half(uint32_t pa, uint16_t v) { reinterpret_cast<uint16_t*>(soc->ram->buf)[(pa - RAM_BASE) / 2] = v; }
    void halves(uint32_t pa, const std::vector<uint16_t>& v)
    {
        for (size_t i = 0; i < v.size(); i++)
            half(pa + 2 * uint32_t(i), v[i]);
    }
    void top(uint32_t reg, uint32_t addr)
    {
        wr(reg, addr & 0xFFFF, 2);
        wr(reg + 2, addr >> 16, 2);
    }
    // A 16-entry palette at FB0 whose entry i has colour (i, 15 - i, i / 2)
    // and whose first entry carries `depth`; the frame follows it.
    uint32_t palette16(unsigned depth, uint32_t at = FB0)
    {
        for (unsigned i = 0; i < 16; i++)
            half(at + 2 * i, uint16_t(entry(i, 15 - i, i / 2) | (i ? 0 : depth << 12)));
        return at + 32;
    }
    static uint16_t shade(unsigned i) { return omapLcdColour(i, 15 - i, i / 2); }
    void start(uint32_t w, uint32_t h, uint32_t ctrl = EN)
    {
        wr(TIMING0, w - 1);
        wr(TIMING1, h - 1);
        top(DMA_TOP0, FB0);
        wr(CONTROL, ctrl);
    }
    void steps(unsigned n)
    {
        for (unsigned i = 0; i < n; i++)
            omapLcdPeriodic(soc->lcd);
    }
    SDL_Window* window() { return omapLcdWindow(soc->lcd); }
    uint16_t shown(int x, int y) { return windowPixel565(window(), x, y); }
    bool lcdIrq() { return itr1() >> OMAP_I_LCD & 1; }
};

// Off to resting, the frame's start, the palette, the data: the frame shows
// at the fourth step, 4 bits a pixel, the left pixel in a byte's high half.
TEST(OmapLcd, PaletteThenFourBitFrameAtTheFourthStep)
{
    LcdRig r;
    const uint32_t data = r.palette16(2);
    r.halves(data, {0x2301, 0x0F45});
    r.start(8, 2);
    r.steps(2);
    EXPECT_EQ(r.rd(STATUS), 0u);
    r.steps(1);
    EXPECT_EQ(r.rd(STATUS), LOADED);
    EXPECT_EQ(r.window(), nullptr);
    r.steps(1);
    ASSERT_NE(r.window(), nullptr);
    EXPECT_EQ(r.rd(STATUS), LOADED | DONE);
    const unsigned expected[] = {0, 1, 2, 3, 4, 5, 0, 15};
    for (int x = 0; x < 8; x++)
        EXPECT_EQ(r.shown(x, 0), LcdRig::shade(expected[x])) << x;
    r.steps(1);
    EXPECT_EQ(r.rd(STATUS), 0u) << "the next frame starts";
}

TEST(OmapLcd, DepthCodesForEightAndSixteenBits)
{
    {
        LcdRig r;
        for (unsigned i = 0; i < 256; i++)
            r.half(FB0 + 2 * i, uint16_t(i == 0 ? 0x3000 : i == 0xAB ? entry(15, 0, 0) : entry(0, 0, i & 15)));
        r.halves(FB0 + 512, {0xAB01, 0x0000});
        r.start(4, 1);
        r.steps(4);
        EXPECT_EQ(r.shown(0, 0), omapLcdColour(0, 0, 1)) << "the low byte is the left pixel";
        EXPECT_EQ(r.shown(1, 0), omapLcdColour(15, 0, 0)) << "entry 0xAB: 256 entries were read";
        EXPECT_EQ(r.shown(2, 0), 0x0000);
    }
    for (unsigned depth : {4u, 7u}) {
        LcdRig r;
        const uint32_t data = r.palette16(depth);
        r.halves(data, {0xF81F, 0x07E0});
        r.start(2, 1);
        r.steps(4);
        EXPECT_EQ(r.shown(0, 0), 0xF81F) << depth;
        EXPECT_EQ(r.shown(1, 0), 0x07E0) << depth;
    }
}

// Without a palette ever loaded, depth 0 and an all-zero palette: 1 bit a
// pixel, all black; after a load, mode 2 keeps the palette and its depth.
TEST(OmapLcd, DataOnlyModeKeepsTheLastPalette)
{
    LcdRig r;
    r.halves(FB0, {0xFFFF});
    r.start(16, 1, EN | PLM_DATA_ONLY);
    r.steps(3);
    ASSERT_NE(r.window(), nullptr);
    EXPECT_EQ(r.shown(0, 0), 0x0000);
    EXPECT_EQ(r.rd(STATUS), DONE) << "no palette loaded";

    r.wr(CONTROL, EN);
    const uint32_t data = r.palette16(2);
    r.halves(data, {0x5555, 0x5555, 0x5555, 0x5555});
    r.steps(3);
    EXPECT_EQ(r.shown(0, 0), LcdRig::shade(5));
    r.wr(CONTROL, EN | PLM_DATA_ONLY);
    r.halves(FB0, {0x9999, 0x9999, 0x9999, 0x9999, 0x9999, 0x9999, 0x9999, 0x9999});
    r.steps(2);
    EXPECT_EQ(r.shown(15, 0), LcdRig::shade(9)) << "4 bits a pixel from the top address";
}

TEST(OmapLcd, MonochromeRunsFromWhiteToBlack)
{
    LcdRig r;
    for (unsigned i = 0; i < 16; i++)
        r.half(FB0 + 2 * i, uint16_t(i ? 0xFF0 | i : 0x2000));
    r.halves(FB0 + 32, {0xEF01});  // entries 0, 1, 14, 15
    r.start(4, 1, EN | MONO);
    r.steps(4);
    EXPECT_EQ(r.shown(0, 0), 0xFFFF) << "low nibble 0: white, whatever the colour bits";
    EXPECT_EQ(r.shown(1, 0), 29 << 11 | 58 << 5 | 29);
    EXPECT_EQ(r.shown(2, 0), 0x0000) << "14";
    EXPECT_EQ(r.shown(3, 0), 0x0000) << "15";
}

// Each buffer holds a 16-bit palette and one pixel. The LCD DMA's interrupt
// (made level-sensitive here to show its level) follows the end of buffer 1
// while control bit 1 is set.
TEST(OmapLcd, TwoBufferModeAlternatesStartingWithBufferOne)
{
    LcdRig r;
    r.halves(r.palette16(4, FB0), {0x001F});
    r.halves(r.palette16(4, FB1), {0xF800});
    r.top(DMA_TOP1, FB1);
    r.wr(IC1 + IC_ILR0 + 4 * OMAP_I_DMA_CH_LCD, 0x02);
    r.wr(DMA_CTRL, 1, 2);
    r.start(1, 1, EN | MONO);
    r.steps(1);
    std::vector<std::string> seen;
    for (int frame = 0; frame < 3; frame++) {
        r.wr(DMA_CTRL, 1, 2);
        r.steps(3);
        char s[32];
        snprintf(s, sizeof s, "%04x %02x %u", r.shown(0, 0), r.rd(DMA_CTRL, 2), r.itr1() >> OMAP_I_DMA_CH_LCD & 1);
        seen.push_back(s);
    }
    EXPECT_EQ(seen, (std::vector<std::string>{"f800 11 1", "001f 09 0", "f800 11 1"}));
}

TEST(OmapLcd, DoneStatusAndItsInterrupt)
{
    LcdRig r;
    r.wr(CONTROL, DONE_IE);  // off and written off: done at once...
    EXPECT_EQ(r.rd(STATUS), DONE);
    EXPECT_FALSE(r.lcdIrq()) << "...the line follows at the next step";
    r.steps(1);
    EXPECT_TRUE(r.lcdIrq());
    r.wr(STATUS, 0xFF);
    EXPECT_EQ(r.rd(STATUS), DONE) << "done cannot be written off";
    r.wr(CONTROL, 0xFFFFFFFF);
    EXPECT_EQ(r.rd(CONTROL), 0x01FFF39Bu) << "the enable reads back";
}

// A frame that has begun is completed after the guest disables the
// controller, which then rests and goes off without starting another.
TEST(OmapLcd, DisablingFinishesTheFrameAndGoesOff)
{
    LcdRig r;
    r.start(16, 1, EN | PLM_DATA_ONLY);
    r.steps(2);
    EXPECT_EQ(r.rd(STATUS), 0u);
    r.wr(CONTROL, PLM_DATA_ONLY);
    r.steps(1);
    EXPECT_EQ(r.rd(STATUS), DONE);
    EXPECT_NE(r.window(), nullptr);
    r.steps(6);
    EXPECT_EQ(r.rd(STATUS), DONE) << "no frame started";
    r.wr(CONTROL, EN | PLM_DATA_ONLY);
    r.steps(2);
    EXPECT_EQ(r.rd(STATUS), 0u) << "off, resting, a new frame";
}

TEST(OmapLcd, WindowGetsTheWritingAreaOnlyForASquareScreen)
{
    struct Case {
        bool grafArea;
        uint32_t w, h;
        int winH;
    };
    const Case cases[] = {{true, 32, 32, 44}, {true, 48, 32, 32}, {false, 32, 32, 32}};
    for (const Case& c : cases) {
        LcdRig r(c.grafArea);
        r.start(c.w, c.h, EN | PLM_DATA_ONLY);
        const std::string err = stderrOf([&] { r.steps(3 + 2 * 3); });
        EXPECT_EQ(err, "SCREEN configured for " + std::to_string(c.w) + " x " + std::to_string(c.h) + "\n");
        int w, h;
        SDL_GetWindowSize(r.window(), &w, &h);
        EXPECT_EQ(w, int(c.w));
        EXPECT_EQ(h, c.winH) << c.w << "x" << c.h << (c.grafArea ? " with" : " without") << " writing area";
        EXPECT_STREQ(SDL_GetWindowTitle(r.window()), "Orvex");
    }
}

// The surface keeps the first frame's size: a later, larger screen is cut to
// it, and an odd width still starts every row at the surface's pitch.
TEST(OmapLcd, LaterGeometryIsClippedToTheSurface)
{
    LcdRig r;
    const uint32_t data = r.palette16(4);
    auto pattern = [&](uint32_t w, uint32_t h, uint16_t base) {
        for (uint32_t p = 0; p < w * h; p++)
            r.half(data + 2 * p, uint16_t(base + (p / w) * 0x20 + p % w));
    };
    pattern(3, 2, 0x1000);
    r.start(3, 2);
    r.steps(4);
    for (int y = 0; y < 2; y++)
        for (int x = 0; x < 3; x++)
            EXPECT_EQ(r.shown(x, y), 0x1000 + y * 0x20 + x) << x << "," << y;
    r.wr(TIMING0, 15);
    r.wr(TIMING1, 7);
    r.top(DMA_TOP0, data);
    r.wr(CONTROL, EN | PLM_DATA_ONLY);
    pattern(16, 8, 0x2000);
    r.steps(2);
    for (int y = 0; y < 2; y++)
        for (int x = 0; x < 3; x++)
            EXPECT_EQ(r.shown(x, y), 0x2000 + y * 0x20 + x) << x << "," << y;
}

TEST(OmapLcd, RegisterMaps)
{
    LcdRig r;
    r.wr(SUBPANEL, 0xFFFFFFFF);
    EXPECT_EQ(r.rd(SUBPANEL), 0xA3FFFFFFu);
    r.wr(OMAP_LCD_BASE + 0x0C, 0x12345678);
    EXPECT_EQ(r.rd(OMAP_LCD_BASE + 0x0C), 0x12345678u);
    r.wr(DMA_CTRL, 0xFFFF, 2);
    EXPECT_EQ(r.rd(DMA_CTRL, 2), 0x7Fu);
    r.top(DMA_BOT1, 0xCAFEF00D);
    EXPECT_EQ(r.rd(DMA_BOT1, 2), 0xF00Du);
    EXPECT_EQ(r.rd(DMA_BOT1 + 2, 2), 0xCAFEu);
    EXPECT_EQ(r.rd(DMA_TOP1, 2), 0u);
    uint32_t v = 0;
    EXPECT_FALSE(r.tryAccess(OMAP_LCD_BASE + 0x18, 4, false, &v));
    const std::string err = stderrOf([&] {
        EXPECT_FALSE(r.tryAccess(CONTROL, 2, false, &v));
        EXPECT_FALSE(r.tryAccess(DMA_CTRL, 4, true, &v));
    });
    EXPECT_EQ(err,
              "omapLcdPrvMemAccessF: Unexpected read of 2 bytes to 0xfffec000\n"
              "omapLcdPrvDmaMemAccessF: Unexpected write of 4 bytes to 0xfffedb00\n");
}

}  // namespace
