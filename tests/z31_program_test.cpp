// orvex-z31 as a user runs it: the demo ROM under X, touched with the mouse.
#include "pen_demo.h"

#include <gtest/gtest.h>

namespace {

TEST(Z31Program, DemoDrawsTheMarkerWhereTheMouseTouchedAndReportsTheCodecsReading)
{
    expectPenDemoTouched({PROGRAM, "orvex-z31-demo", 160, 160, 100, 100, "stylus at 100,100 (panel 2120,2200)"});
}

}  // namespace
