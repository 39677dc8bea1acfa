// The TSC2102 wired as on the Tungsten E (uWire chip select 0, PINTDAV on
// GPIO 6) in the assembled OMAP SoC, read by a guest program through the
// real uWire while the board's periodic scan runs.
#include "omap_harness.h"
#include "sspdev_TSC210x.h"

#include <gtest/gtest.h>

namespace {

TEST(TscUwireGuest, GuestReadsATouch)
{
    Tsc210x* tsc = nullptr;
    nullBoard.setup = [&](SocPeriphs* sp, Keypad*, VSD*) {
        tsc = tsc210xInitUWire(sp->uw, 0, sp->gpio, 6, TscType2102);
        tsc210xPenInput(tsc, 686, 251);
    };
    OmapRig r("chip_tsc_uwire");
    nullBoard.setup = nullptr;
    ASSERT_NE(tsc, nullptr);
    testing::internal::CaptureStderr();
    ASSERT_NE(r.runUntil(300000,
                         [&](uint32_t n) {
                             if (!(n & 0x7FFF))  // as the board's devicePeriodic does
                                 tsc210xPeriodic(tsc);
                             return r.mailbox(0) == MAILBOX_DONE;
                         }),
              0u);
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "TSC write 1.0x01 <- 0x4000\n"
              "TSC write 1.0x00 <- 0x0400\n"
              "TSC read 0.0x00 -> 0x02ae\n"
              "TSC read 0.0x01 -> 0x00fb\n");
    EXPECT_EQ(r.mailbox(1), 686u);
    EXPECT_EQ(r.mailbox(2), 251u);
    EXPECT_EQ(r.mailbox(3), 1u << 6) << "PINTDAV back high once the results are read";
}

}  // namespace
