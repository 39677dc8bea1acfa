// orvex-tg50 as a user runs it: a ROM that reads the board's input levels,
// the AD7873's battery conversion, the chips on the bus and its memories.
#include "child.h"
#include "guest.h"
#include "pen_demo.h"

#include <gtest/gtest.h>
#include <string>

namespace {

TEST(TG50Program, RomSeesTheBoard)
{
    const ChildResult r = runChild({PROGRAM, "-r", guestPath("tg50_board_rom")}, kHeadlessSdl, 30, "tg50 gpio");
    EXPECT_NE(r.err.find("tg50 gpio 0000648b bat 6b8 uc 4741 ms 4455 ram 12345678 sram 5a5a0001\n"),
              std::string::npos)
        << r.err;
    EXPECT_EQ(r.signal, 0) << r.err;
}

TEST(TG50Program, DemoDrawsTheMarkerWhereTheMouseTouchedAndReportsTheAdcsReading)
{
    expectPenDemoTouched(
        {PROGRAM, "orvex-tg50-demo", 320, 320, 100, 200, "stylus at 100,200 (panel 2200,1200)", false});
}

}  // namespace
