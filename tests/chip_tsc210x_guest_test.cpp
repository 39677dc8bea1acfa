// The TSC2101 wired as on the Tungsten T3 (SSP1, chip select on GPIO 24,
// PINTDAV on GPIO 37) in the assembled PXA26x, read by a guest program while
// the real run loop moves the SSP words and the board's periodic scan runs.
#include "pxa_harness.h"
#include "sspdev_TSC210x.h"

#include <gtest/gtest.h>

namespace {

TEST(TscGuest, GuestReadsATouch)
{
    Tsc210x* tsc = nullptr;
    nullBoard.setup = [&](SocPeriphs* sp, Keypad*, VSD*) {
        tsc = tsc210xInitSsp(sp->ssp, sp->gpio, 24, 37, TscType2101);
        tsc210xPenInput(tsc, 1000, 2000);
    };
    SoC* soc = pxaBoot(1, "chip_tsc");
    nullBoard.setup = nullptr;
    ASSERT_NE(tsc, nullptr);
    testing::internal::CaptureStderr();
    ASSERT_NE(pxaRunUntil(soc, 200000,
                          [&](uint32_t n) {
                              if (!(n & 0x7FFF))  // as the board's devicePeriodic does
                                  tsc210xPeriodic(tsc);
                              return pxaMailbox(soc, 0) == MAILBOX_DONE;
                          }),
              0u);
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "TSC write 1.0x01 <- 0x4000\n"
              "TSC write 1.0x00 <- 0x0400\n"
              "TSC read 0.0x00 -> 0x03e8\n"
              "TSC read 0.0x01 -> 0x07d0\n");
    EXPECT_EQ(pxaMailbox(soc, 1), 1000u);
    EXPECT_EQ(pxaMailbox(soc, 2), 2000u);
    EXPECT_EQ(pxaMailbox(soc, 3), 1u << 5) << "PINTDAV back high once the results are read";
}

}  // namespace
