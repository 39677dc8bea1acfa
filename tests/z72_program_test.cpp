// orvex-z72 as a user runs it: the demo ROM under X, touched with the mouse,
// and a ROM whose print routine the debug-print hook watches.
#include "child.h"
#include "guest.h"
#include "xwd.h"

#include <cstdlib>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

TEST(Z72Program, PrintHookShowsTheRomsDebugOutput)
{
    const ChildResult r = runChild({Z72_PROGRAM, "-r", guestPath("z72_printf_rom")}, kHeadlessSdl, 30, "ran\n");
    EXPECT_EQ(r.exitStatus, 0) << r.err;
    EXPECT_NE(r.err.find("hook 72\nran\n"), std::string::npos) << r.err;
}

// The demo as the user sees it, touched at window pixel (TOUCH_X, TOUCH_Y).
constexpr int TOUCH_X = 100, TOUCH_Y = 200;
constexpr int MARK_HALF = 12, MARK_INNER = 10;
constexpr uint16_t kMarkerColours[] = {0xFFFF, 0xFFE0, 0xFC00, 0xF800, 0xF81F, 0x001F, 0x07FF, 0x07E0};

// The demo's checkerboard: red grows to the right, green downwards, two
// blues.
uint16_t checkerboard(uint32_t x, uint32_t y)
{
    return uint16_t((x >> 4) << 11 | (y >> 3) << 5 | (((x ^ y) & 32) ? 24 : 8));
}

bool isMarkerColour(uint16_t c)
{
    for (uint16_t m : kMarkerColours)
        if (c == m)
            return true;
    return false;
}

TEST(Z72Program, DemoDrawsTheMarkerWhereTheMouseTouchedAndReportsTheCodecsReading)
{
    const std::string shot = testing::TempDir() + "z72_demo_touch.xwd";
    const std::string report = "stylus at 100,200 (panel 1220,2200)";
    const ChildResult r = runChild({"/bin/bash", Z72_SCREENSHOT_SCRIPT, Z72_PROGRAM, guestPath("orvex-z72-demo"),
                                    std::to_string(TOUCH_X), std::to_string(TOUCH_Y), report, shot},
                                   {}, 120);
    ASSERT_EQ(r.exitStatus, 0) << r.out << r.err;
    EXPECT_EQ(countOf(r.err, "SCREEN configured for 320 x 320\n"), 1u) << r.err;
    EXPECT_EQ(countOf(r.err, report + "\n"), 1u) << r.err;
    XwdImage img;
    ASSERT_TRUE(readXwd(shot, &img)) << shot;
    ASSERT_EQ(img.width, 320u);
    ASSERT_EQ(img.height, 440u) << "the screen and the writing area below it";
    const uint16_t inner = toRgb565(img.at(TOUCH_X, TOUCH_Y));
    EXPECT_TRUE(isMarkerColour(inner)) << std::hex << inner;
    const auto demo = [inner](uint32_t x, uint32_t y) -> uint16_t {
        const int dx = std::abs(int(x) - TOUCH_X), dy = std::abs(int(y) - TOUCH_Y);
        if (y >= 320)
            return 0;  // the writing area shows nothing
        if (dx > MARK_HALF || dy > MARK_HALF)
            return checkerboard(x, y);
        if (dx >= MARK_INNER || dy >= MARK_INNER)
            return 0;  // the marker's border
        return inner;
    };
    EXPECT_EQ(xwdMismatches(img, demo), 0u);
}

}  // namespace
