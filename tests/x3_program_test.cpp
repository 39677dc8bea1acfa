// orvex-x3 as a user runs it: a ROM that reads the board's inputs, its second
// flash bank, the SD host and the codec, and whose print routine the
// debug-print hook watches.
#include "child.h"
#include "guest.h"
#include "pen_demo.h"

#include <gtest/gtest.h>
#include <string>

namespace {

TEST(X3Program, RomSeesTheBoardAndThePrintHookShowsItsOutput)
{
    const ChildResult r = runChild({PROGRAM, "-r", guestPath("x3_board_rom")}, kHeadlessSdl, 30, "x3 gpio");
    EXPECT_NE(r.err.find("axim hook 3\n"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("x3 gpio 00000023 flash ffffffff sd 2600 codec 574d bmon 46c9\n"), std::string::npos)
        << r.err;
    EXPECT_EQ(r.signal, 0) << r.err;
}

TEST(X3Program, DemoDrawsTheMarkerWhereTheMouseTouchedAndReportsTheCodecsReading)
{
    expectPenDemoTouched(
        {PROGRAM, "orvex-x3-demo", 240, 320, 100, 200, "stylus at 100,200 (panel 2430,1664)", false});
}

}  // namespace
