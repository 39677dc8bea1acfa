// Guest programs for the display and the DMA controller, run by the real
// program entry and run loop on the test board (pxa_lcd_board.cpp), which
// prints the guest's mailbox when the guest is done.
#include "child.h"
#include "guest.h"
#include "xwd.h"

#include <gtest/gtest.h>
#include <sstream>
#include <string>
#include <vector>

namespace {

// Runs the guest to its end; returns mailbox words 1-16 (index 0 is word 1).
std::vector<uint32_t> runGuest(const std::string& guest, std::string* err = nullptr)
{
    const ChildResult r = runChild({LCD_TEST_PROGRAM, "-r", guestPath(guest)}, kHeadlessSdl, 60);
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
    EXPECT_EQ(countOf(err, "SCREEN configured for 320 x 320\n"), 1u) << err;
    EXPECT_EQ(countOf(err, "SCREEN"), 1u) << err;
    EXPECT_GE(mb[0], 130u) << "frames";
    EXPECT_EQ(mb[1] % LCD_STEP, 0u) << mb[1];
    EXPECT_EQ(mb[2] - mb[1], 3 * LCD_STEP) << "one descriptor is three steps";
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

TEST(PxaLcdGuest, ScreenshotUnderXShowsThePattern)
{
    const std::string shot = testing::TempDir() + "pxa_lcd_pattern.xwd";
    const ChildResult r =
        runChild({"/bin/bash", LCD_SCREENSHOT_SCRIPT, LCD_TEST_PROGRAM, guestPath("pxa_lcd_pattern"), shot}, {}, 90);
    ASSERT_EQ(r.exitStatus, 0) << r.out << r.err;
    EXPECT_EQ(countOf(r.err, "SCREEN configured for 320 x 320\n"), 1u) << r.err;
    XwdImage img;
    ASSERT_TRUE(readXwd(shot, &img)) << shot;
    ASSERT_EQ(img.width, 320u);
    ASSERT_EQ(img.height, 440u) << "the screen and the writing area below it";
    EXPECT_EQ(xwdMismatches(img, patternAt), 0u);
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
