// orvex-tx as a user runs it: the demo ROM under X, touched with the mouse.
#include "pen_demo.h"

#include <gtest/gtest.h>

namespace {

TEST(TxProgram, DemoDrawsTheMarkerWhereTheMouseTouchedAndReportsTheCodecsReading)
{
    expectPenDemoTouched(
        {PROGRAM, "orvex-tx-demo", 320, 480, 100, 400, "stylus at 100,400 (panel 1220,600)", /*grafArea=*/false});
}

}  // namespace
