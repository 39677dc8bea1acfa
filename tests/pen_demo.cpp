/*
 * Runs the pen demo in a child process and judges it by its standard error and a screenshot. The
 * touch check has a script start the program and save the window as an XWD file, then compares
 * every pixel with a picture computed here from the checkerboard, the marker and the writing area.
 * The NAND start uses no script: it makes a blank image, runs the program headless on it and hands
 * back the error text for the caller to check.
 */
#include "pen_demo.h"

#include "child.h"
#include "guest.h"
#include "xwd.h"

#include <cstdlib>
#include <fcntl.h>
#include <unistd.h>
#include <gtest/gtest.h>

namespace {

// Distances from the touch point: up to 9 is the marker's fill, 10 to 12 its border, so the marker
// is 25 pixels square.
constexpr int MARK_HALF = 12, MARK_INNER = 10;
constexpr uint16_t kMarkerColours[] = {0xFFFF, 0xFFE0, 0xFC00, 0xF800, 0xF81F, 0x001F, 0x07FF, 0x07E0};

// The demo's checkerboard: red grows to the right, green downwards, two
// blues.
uint16_t checkerboard(uint32_t x, uint32_t y)
{
    // RGB565: (40, 16) gives red 2, green 2 and, as 40 ^ 16 has bit 5 set, blue 24, which is
    // 0x1058. Coordinates must stay below 512, or red is cut off and green runs into red.
    return uint16_t((x >> 4) << 11 | (y >> 3) << 5 | (((x ^ y) & 32) ? 24 : 8));
}

bool isMarkerColour(uint16_t c)
{
    for (uint16_t m : kMarkerColours)
        if (c == m)
            return true;
    return false;
}

}  // namespace

// A failed ASSERT leaves only this function; the calling test goes on.
void expectPenDemoTouched(const PenDemoRun& run)
{
    const std::string shot = testing::TempDir() + run.demo + "_touch.xwd";
    const std::string image =
        run.nandBoot ? std::string(ORVEX_GUEST_DIR) + "/" + run.demo + ".nand" : guestPath(run.demo);
    std::vector<std::string> argv = {"/bin/bash", PEN_DEMO_SCREENSHOT_SCRIPT, run.program, image,
                                     std::to_string(run.touchX), std::to_string(run.touchY), run.report, shot};
    if (run.nandBoot)
        argv.push_back("-n");
    const ChildResult r = runChild(argv, {}, 120);
    ASSERT_EQ(r.exitStatus, 0) << r.out << r.err;
    const std::string screen =
        "SCREEN configured for " + std::to_string(run.width) + " x " + std::to_string(run.height) + "\n";
    EXPECT_EQ(countOf(r.err, screen), 1u) << r.err;
    EXPECT_EQ(countOf(r.err, run.report + "\n"), 1u) << r.err;
    XwdImage img;
    ASSERT_TRUE(readXwd(shot, &img)) << shot;
    ASSERT_EQ(img.width, run.width);
    // The writing area adds three eighths of the width: 120 rows for a screen 320 wide.
    ASSERT_EQ(img.height, run.height + (run.grafArea ? 3 * run.width / 8 : 0)) << "the screen and any writing area";
    // The marker may have any of the listed colours, so the touched pixel supplies it, and the
    // whole fill must then match.
    const uint16_t inner = toRgb565(img.at(uint32_t(run.touchX), uint32_t(run.touchY)));
    EXPECT_TRUE(isMarkerColour(inner)) << std::hex << inner;
    const auto demo = [&](uint32_t x, uint32_t y) -> uint16_t {
        const int dx = std::abs(int(x) - run.touchX), dy = std::abs(int(y) - run.touchY);
        // Tested first, so a marker near the bottom edge is expected to end at the screen.
        if (y >= run.height)
            return 0;  // the writing area shows nothing
        if (dx > MARK_HALF || dy > MARK_HALF)
            return checkerboard(x, y);
        if (dx >= MARK_INNER || dy >= MARK_INNER)
            return 0;  // the marker's border
        return inner;
    };
    EXPECT_EQ(xwdMismatches(img, demo), 0u);
}

std::string penDemoStartWithNandImage(const char* program, const char* demo, uint64_t size)
{
    const std::string path = testing::TempDir() + demo + "_nand.bin";
    const int fd = open(path.c_str(), O_CREAT | O_TRUNC | O_WRONLY, 0644);
    EXPECT_GE(fd, 0) << path;
    // Extending the empty file fills it with zero bytes, without writing them out.
    EXPECT_EQ(ftruncate(fd, off_t(size)), 0);
    close(fd);
    const ChildResult r = runChild({program, "-r", guestPath(demo), "-n", path}, kHeadlessSdl, 30, "bytes of nand\n");
    unlink(path.c_str());
    return r.err;
}
