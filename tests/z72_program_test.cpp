// orvex-z72 as a user runs it: the demo ROM under X, touched with the mouse,
// and a ROM whose print routine the debug-print hook watches.
#include "child.h"
#include "guest.h"
#include "pen_demo.h"

#include <gtest/gtest.h>
#include <string>

namespace {

TEST(Z72Program, PrintHookShowsTheRomsDebugOutput)
{
    const ChildResult r = runChild({PROGRAM, "-r", guestPath("z72_printf_rom")}, kHeadlessSdl, 30, "ran\n");
    EXPECT_EQ(r.exitStatus, 0) << r.err;
    EXPECT_NE(r.err.find("hook 72\nran\n"), std::string::npos) << r.err;
}

TEST(Z72Program, DemoDrawsTheMarkerWhereTheMouseTouchedAndReportsTheCodecsReading)
{
    expectPenDemoTouched({PROGRAM, "orvex-z72-demo", 320, 320, 100, 200, "stylus at 100,200 (panel 1220,2200)"});
}

}  // namespace
