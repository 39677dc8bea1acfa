// orvex-tx as a user runs it: the demo ROM under X, touched with the mouse.
#include "pen_demo.h"

#include <gtest/gtest.h>
#include <string>

namespace {

TEST(TxProgram, DemoDrawsTheMarkerWhereTheMouseTouchedAndReportsTheCodecsReading)
{
    expectPenDemoTouched(
        {PROGRAM, "orvex-tx-demo", 320, 480, 100, 400, "stylus at 100,400 (panel 1220,600)", /*grafArea=*/false});
}

// The NAND image from the command line reaches the chip whole; one byte short
// of the chip, start-up stops.
TEST(TxProgram, NandImageFromTheCommandLine)
{
    const std::string full = penDemoStartWithNandImage(PROGRAM, "orvex-tx-demo", 138412032);
    EXPECT_NE(full.find("read 138412032 bytes of nand\n"), std::string::npos) << full;
    const std::string shorter = penDemoStartWithNandImage(PROGRAM, "orvex-tx-demo", 138412031);
    EXPECT_NE(shorter.find("Cannot read nand. got 138412031, wanted 138412032\n"
                           "Cannot init underlying NAND\n"),
              std::string::npos)
        << shorter;
}

}  // namespace
