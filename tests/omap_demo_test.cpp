// The four OMAP programs as a user runs them: the demo ROM under X, touched
// with the mouse, the spot reported as the board's touch chip read it over
// uWire. The touch points lie off the diagonal, so that crossed axes show.
#include "pen_demo.h"

#include <gtest/gtest.h>
#include <ostream>
#include <string>

namespace {

struct OmapDemo {
    const char* board;
    const char* program;  // empty: not built
    uint32_t screen;      // square, with a writing area below
    int touchX, touchY;
    const char* report;
};

void PrintTo(const OmapDemo& d, std::ostream* os)
{
    *os << d.board;
}

class OmapDemoProgram : public testing::TestWithParam<OmapDemo> {};

TEST_P(OmapDemoProgram, DrawsTheMarkerWhereTheMouseTouchedAndReportsTheTouchChipsReading)
{
    const OmapDemo& d = GetParam();
    if (!*d.program)
        GTEST_SKIP() << "orvex-" << d.board << " is not built";
    const std::string demo = std::string("orvex-") + d.board + "-demo";
    expectPenDemoTouched({d.program, demo.c_str(), d.screen, d.screen, d.touchX, d.touchY, d.report});
}

INSTANTIATE_TEST_SUITE_P(
    Boards, OmapDemoProgram,
    testing::Values(OmapDemo{"te", TE_PROGRAM, 320, 200, 75, "stylus at 200,75 (panel 406,196)"},
                    OmapDemo{"zxyz", ZXYZ_PROGRAM, 160, 40, 130, "stylus at 40,130 (panel 745,224)"},
                    OmapDemo{"z71", Z71_PROGRAM, 320, 250, 30, "stylus at 250,30 (panel 1383,511)"},
                    OmapDemo{"z21", Z21_PROGRAM, 160, 130, 45, "stylus at 130,45 (panel 1295,3039)"}),
    [](const testing::TestParamInfo<OmapDemo>& info) { return std::string(info.param.board); });

}  // namespace
