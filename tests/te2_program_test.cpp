// orvex-te2 as a user runs it: the demo ROM under X, touched with the mouse.
#include "pen_demo.h"

#include <gtest/gtest.h>
#include <string>

namespace {

TEST(Te2Program, DemoDrawsTheMarkerWhereTheMouseTouchedAndReportsTheCodecsReading)
{
    expectPenDemoTouched({PROGRAM, "orvex-te2-demo", 320, 320, 100, 200, "stylus at 100,200 (panel 1410,1880)"});
}

// The NAND image from the command line reaches the chip whole; one byte short
// of the chip, start-up stops.
TEST(Te2Program, NandImageFromTheCommandLine)
{
    const std::string full = penDemoStartWithNandImage(PROGRAM, "orvex-te2-demo", 34603008);
    EXPECT_NE(full.find("read 34603008 bytes of nand\n"), std::string::npos) << full;
    const std::string shorter = penDemoStartWithNandImage(PROGRAM, "orvex-te2-demo", 34603007);
    EXPECT_NE(shorter.find("Cannot read nand. got 34603007, wanted 34603008\n"
                           "Cannot init underlying NAND\n"),
              std::string::npos)
        << shorter;
}

}  // namespace
