// orvex-te2 as a user runs it: the demo ROM under X, touched with the mouse.
#include "pen_demo.h"

#include <gtest/gtest.h>

namespace {

TEST(Te2Program, DemoDrawsTheMarkerWhereTheMouseTouchedAndReportsTheCodecsReading)
{
    expectPenDemoTouched({PROGRAM, "orvex-te2-demo", 320, 320, 100, 200, "stylus at 100,200 (panel 1410,1880)"});
}

}  // namespace
