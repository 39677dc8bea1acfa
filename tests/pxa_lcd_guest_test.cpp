// Guest programs for the display and the DMA controller, run by the real
// program entry and run loop on the test board (pxa_lcd_board.cpp), which
// prints the guest's mailbox when the guest is done.
#include "child.h"
#include "guest.h"

#include <fstream>
#include <gtest/gtest.h>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

namespace {

const std::vector<std::string> kHeadless = {"SDL_VIDEODRIVER=dummy", "SDL_AUDIODRIVER=dummy"};

size_t count(const std::string& s, const std::string& what)
{
    size_t n = 0;
    for (size_t at = s.find(what); at != std::string::npos; at = s.find(what, at + 1))
        n++;
    return n;
}

// Runs the guest to its end; returns mailbox words 1-16 (index 0 is word 1).
std::vector<uint32_t> runGuest(const std::string& guest, std::string* err = nullptr)
{
    const ChildResult r = runChild({LCD_TEST_PROGRAM, "-r", guestPath(guest)}, kHeadless, 60);
    EXPECT_EQ(r.exitStatus, 0) << r.err;
    EXPECT_EQ(r.out, "");
    if (err)
        *err = r.err;
    std::vector<uint32_t> words;
    const size_t at = r.err.find("mailbox ");
    if (at == std::string::npos) {
        ADD_FAILURE() << "no mailbox in:\n" << r.err;
        return std::vector<uint32_t>(16);
    }
    std::istringstream in(r.err.substr(at + 8));
    uint32_t w;
    while (words.size() < 16 && in >> std::hex >> w)
        words.push_back(w);
    EXPECT_EQ(words.size(), 16u);
    words.resize(16);
    return words;
}

// A step of the LCD controller comes every 8192 instructions, one OS timer
// count every 8, so the interrupts arrive at OSCR values that are multiples
// of 1024 (the handlers read OSCR at their first instruction).
constexpr uint32_t LCD_STEP = 8192 / 8;

TEST(PxaLcdGuest, TestPatternMakesTheWindowOnceWithTheWritingArea)
{
    std::string err;
    const std::vector<uint32_t> mb = runGuest("pxa_lcd_pattern", &err);
    EXPECT_EQ(count(err, "SCREEN configured for 320 x 320\n"), 1u) << err;
    EXPECT_EQ(count(err, "SCREEN"), 1u) << err;
    EXPECT_GE(mb[0], 130u) << "frames";
    EXPECT_EQ(mb[1] % LCD_STEP, 0u) << mb[1];
    EXPECT_EQ(mb[2] - mb[1], 3 * LCD_STEP) << "one descriptor is three steps";
}

// An X window dump (xwd's format): a big-endian header, the colour map, then
// the rows of pixels. Only the true-colour form X servers give for 24-bit
// screens is read.
struct XwdImage {
    uint32_t width = 0, height = 0;
    std::vector<uint32_t> rgb;  // 0xRRGGBB per pixel, row by row

    uint32_t at(uint32_t x, uint32_t y) const { return rgb[y * width + x]; }
};

bool readXwd(const std::string& path, XwdImage* img)
{
    std::ifstream in(path, std::ios::binary);
    const std::vector<uint8_t> f{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    auto field = [&](unsigned i) {
        const size_t o = 4 * size_t(i);
        return o + 4 <= f.size() ? uint32_t(f[o]) << 24 | f[o + 1] << 16 | f[o + 2] << 8 | f[o + 3] : 0;
    };
    const uint32_t headerSize = field(0), format = field(2), width = field(4), height = field(5),
                   byteOrder = field(7), bitsPerPixel = field(11), bytesPerLine = field(12), redMask = field(14),
                   greenMask = field(15), blueMask = field(16), nColors = field(19);
    const size_t data = size_t(headerSize) + 12 * size_t(nColors);
    if (field(1) != 7 || format != 2 /* ZPixmap */ || bitsPerPixel != 32 || !width || width > 4096 ||
        height > 4096 || bytesPerLine < 4 * width || data + size_t(bytesPerLine) * height > f.size())
        return false;
    auto channel = [](uint32_t px, uint32_t mask) {
        return mask ? (px & mask) >> __builtin_ctz(mask) : 0;
    };
    img->width = width;
    img->height = height;
    img->rgb.resize(size_t(width) * height);
    for (uint32_t y = 0; y < height; y++) {
        for (uint32_t x = 0; x < width; x++) {
            const uint8_t* p = &f[data + size_t(y) * bytesPerLine + 4 * x];
            const uint32_t px = byteOrder ? uint32_t(p[0]) << 24 | p[1] << 16 | p[2] << 8 | p[3]
                                          : uint32_t(p[3]) << 24 | p[2] << 16 | p[1] << 8 | p[0];
            img->rgb[size_t(y) * width + x] =
                channel(px, redMask) << 16 | channel(px, greenMask) << 8 | channel(px, blueMask);
        }
    }
    return true;
}

// The pattern pxa_lcd_pattern draws, in RGB565 as the guest has it: a white
// block at the top-left over four quadrants of the 320 x 320 screen, and
// below it the empty writing area.
uint16_t patternAt(uint32_t x, uint32_t y)
{
    if (y >= 320)
        return 0x0000;
    if (x < 32 && y < 32)
        return 0xFFFF;
    const uint16_t quadrants[] = {0xF800, 0x07E0, 0x001F, 0xFFE0};
    return quadrants[(y >= 160) * 2 + (x >= 160)];
}

// How SDL widens the guest's 5 and 6 bits to 8 is its own business; the top
// bits are the guest's.
uint16_t toRgb565(uint32_t rgb)
{
    return uint16_t((rgb >> 19 & 0x1F) << 11 | (rgb >> 10 & 0x3F) << 5 | (rgb >> 3 & 0x1F));
}

TEST(PxaLcdGuest, ScreenshotUnderXShowsThePattern)
{
    const std::string shot = testing::TempDir() + "pxa_lcd_pattern.xwd";
    const ChildResult r =
        runChild({"/bin/bash", LCD_SCREENSHOT_SCRIPT, LCD_TEST_PROGRAM, guestPath("pxa_lcd_pattern"), shot}, {}, 90);
    ASSERT_EQ(r.exitStatus, 0) << r.out << r.err;
    EXPECT_EQ(count(r.err, "SCREEN configured for 320 x 320\n"), 1u) << r.err;
    XwdImage img;
    ASSERT_TRUE(readXwd(shot, &img)) << shot;
    ASSERT_EQ(img.width, 320u);
    ASSERT_EQ(img.height, 440u) << "the screen and the writing area below it";
    unsigned wrong = 0;
    for (uint32_t y = 0; y < img.height; y++)
        for (uint32_t x = 0; x < img.width; x++)
            if (toRgb565(img.at(x, y)) != patternAt(x, y) && wrong++ < 5)
                ADD_FAILURE() << "pixel " << x << "," << y << ": " << std::hex << img.at(x, y) << " for "
                              << patternAt(x, y);
    EXPECT_EQ(wrong, 0u);
}

// Start of frame at the transfer step, branch taken at the next fetch,
// disable done at the step after the request, quick disable at the step after
// enable is cleared; end of frame never interrupts on its own.
TEST(PxaLcdGuest, StatusInterruptsArriveAtTheirSteps)
{
    const std::vector<uint32_t> mb = runGuest("pxa_lcd_irqs");
    const uint32_t lcsr[] = {0x002, 0x102, 0x300, 0x001, 0x080};
    const uint32_t after[] = {0, 3, 5, 6, 7};  // steps after the first
    const uint32_t t0 = mb[1];
    EXPECT_EQ(t0 % LCD_STEP, 0u) << t0;
    for (unsigned i = 0; i < 5; i++) {
        EXPECT_EQ(mb[2 * i], lcsr[i]) << "LCSR at interrupt " << i;
        EXPECT_EQ(mb[2 * i + 1] - t0, after[i] * LCD_STEP) << "OSCR at interrupt " << i;
    }
}

TEST(PxaDmaGuest, ChainEndsWithTheInterruptAtAPeriodicStep)
{
    const std::vector<uint32_t> mb = runGuest("pxa_dma_chain");
    EXPECT_EQ(mb[0], 0x20000000u | 0x8 | 0x4) << "DCSR0 in the handler: stop enable, stopped, end";
    EXPECT_EQ(mb[1], 1u) << "DINT";
    EXPECT_EQ(mb[2] % (256 / 8), 0u) << "OSCR " << mb[2] << ": the DMA step comes every 256 instructions";
    EXPECT_EQ(mb[3], 4u) << "the chain's bytes match, the four beyond are untouched";
    EXPECT_EQ(mb[4], 0x8u) << "DCSR0 after the handler";
    EXPECT_EQ(mb[5] & (1u << 25), 0u) << "ICPR: the interrupt is gone";
}

}  // namespace
