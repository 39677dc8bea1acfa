// orvex-t3 as a user runs it: a ROM that reads the board's fixed inputs, the
// TSC2101's battery conversion and the SD host, with and without an SD image.
#include "child.h"
#include "guest.h"
#include "pen_demo.h"

#include <fstream>
#include <gtest/gtest.h>
#include <string>

namespace {

TEST(T3Program, RomSeesTheBoardWithAndWithoutAnSdCard)
{
    const std::string sd = testing::TempDir() + "t3_sd.img";
    std::ofstream(sd, std::ios::binary) << std::string(512 * 64, '\0');
    const struct {
        std::vector<std::string> extra;
        std::string report;
    } cases[] = {
        {{}, "t3 gpio 0000500e bat 0a7e sd 2600\n"},
        {{"-s", sd}, "t3 gpio 0000500a bat 0a7e sd 2500\n"},
    };
    for (const auto& c : cases) {
        std::vector<std::string> argv = {PROGRAM, "-r", guestPath("t3_board_rom")};
        argv.insert(argv.end(), c.extra.begin(), c.extra.end());
        const ChildResult r = runChild(argv, kHeadlessSdl, 30, "t3 gpio");
        EXPECT_NE(r.err.find(c.report), std::string::npos) << r.err;
        EXPECT_EQ(r.signal, 0) << r.err;
    }
}

TEST(T3Program, DemoDrawsTheMarkerWhereTheMouseTouchedAndReportsTheTouchChipsReading)
{
    expectPenDemoTouched(
        {PROGRAM, "orvex-t3-demo", 320, 480, 100, 200, "stylus at 100,200 (panel 2643,2273)", false});
}

}  // namespace
