// The AD7873 on the PXA SSP port in 12-bit frames, with PENIRQ on a PXA
// GPIO: results one transfer late, the commands, pen input and the battery.
#include "pxa_DMA.h"
#include "pxa_GPIO.h"
#include "pxa_IC.h"
#include "pxa_SSP.h"
#include "pxa_serial_bus.h"
#include "sspdev_AD7873.h"

#include <gtest/gtest.h>
#include <string>

namespace {

constexpr uint32_t SSCR0 = PXA_SSP1_BASE + 0x00;
constexpr uint32_t SSDR = PXA_SSP1_BASE + 0x10;
constexpr uint32_t GPLR0 = PXA_GPIO_BASE + 0x00;
constexpr uint8_t PEN_GPIO = 9;

// The members initialise in declaration order after the base class has built `bus`, and that order
// matters: `ad` is attached using the `ssp` and `gpio` declared above it.
class Ad7873Test : public SerialTest {
protected:
    SocGpio* gpio = socGpioInit(bus.mem, bus.ic, 0);
    SocSsp* ssp = socSspInit(bus.mem, bus.ic, bus.dma, PXA_SSP1_BASE, PXA_I_SSP, DMA_CMR_SSP_RX);
    Ad7873* ad = ad7873Init(ssp, gpio, PEN_GPIO);

    void SetUp() override { wr(SSCR0, 0xB); }  // 12-bit frames
    // One full exchange: queue the word, step the port once so it moves, then read the reply that
    // came in during the same transfer. The reply therefore belongs to an earlier command.
    uint16_t xfer(uint16_t w)
    {
        wr(SSDR, w);
        socSspPeriodic(ssp);
        return uint16_t(rd(SSDR));
    }
    bool penIrqHigh() { return rd(GPLR0) >> PEN_GPIO & 1; }
};

TEST_F(Ad7873Test, ResultsComeOneTransferLate)
{
    ad7873PenInput(ad, 1234, 567);
    testing::internal::CaptureStderr();
    EXPECT_EQ(xfer(0x93), 0) << "nothing converted before the first command";
    EXPECT_EQ(xfer(0x00), 567) << "X is the caller's second coordinate";
    EXPECT_EQ(xfer(0xD0), 0) << "after an unknown command";
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "AD7873: not sure how to deal with command 0x0000\n");
    // This 1234 answers the 0xD0 sent before it; the reply to 0xD3 itself is the next 1234.
    EXPECT_EQ(xfer(0xD3), 1234);
    EXPECT_EQ(xfer(0xB8), 1234);
    EXPECT_EQ(xfer(0xB8), 2047) << "pen down";
    ad7873PenInput(ad, -1, 5);
    EXPECT_EQ(xfer(0x00), 2047) << "converted while the pen was down";
    // The reply dropped here belongs to the 0x00 before it; the pen-up conversion comes out one
    // transfer later.
    xfer(0xB8);
    EXPECT_EQ(xfer(0x00), 0) << "pen up: no pressure";
}

TEST_F(Ad7873Test, BatteryAndAux)
{
    ad7873setVbatt(ad, 4200);
    ad7873setVaux(ad, 1250);
    xfer(0xA6);
    // The battery is measured through a divide-by-four: 4200 / 4 = 1050, and 1050 * 4096 / 2500 =
    // 1720 after truncation. The auxiliary input is undivided, so 1250 gives 2048.
    EXPECT_EQ(xfer(0xE6), 1720);
    EXPECT_EQ(xfer(0xE7), 2048);
    EXPECT_EQ(xfer(0x00), 2048);
    ad7873setVaux(ad, 3000);
    xfer(0xE6);
    EXPECT_EQ(xfer(0x00), 4095) << "beyond the reference the ADC saturates";
}

TEST_F(Ad7873Test, OtherWidthsChangeNothing)
{
    ad7873PenInput(ad, 500, 700);
    xfer(0x93);
    // 8-bit frames: the low bits hold the frame size less one, as 0xB gives 12.
    wr(SSCR0, 0x7);
    testing::internal::CaptureStderr();
    EXPECT_EQ(xfer(0xD0), 0);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "expecting 12-bit format!\n");
    wr(SSCR0, 0xB);
    EXPECT_EQ(xfer(0xD0), 700) << "the X result still waits";
    EXPECT_EQ(xfer(0x93), 500);
}

TEST_F(Ad7873Test, PenIrqFollowsThePenAtThePeriodicStep)
{
    ad7873Periodic(ad);
    EXPECT_TRUE(penIrqHigh());
    // Pen input alone leaves the pin as it was; ad7873Periodic drives it, low while the pen is
    // down.
    ad7873PenInput(ad, 10, 10);
    EXPECT_TRUE(penIrqHigh()) << "not before the periodic step";
    ad7873Periodic(ad);
    EXPECT_FALSE(penIrqHigh());
    ad7873PenInput(ad, -1, -1);
    ad7873Periodic(ad);
    EXPECT_TRUE(penIrqHigh());
}

TEST_F(Ad7873Test, FullSspStops)
{
    // The fixture's `ad` already holds one client slot before the loop starts.
    EXPECT_DEATH(
        {
            for (int i = 0; i < 8; i++)
                ad7873Init(ssp, gpio, -1);
        },
        "^cannot add AD7873 to SSP\n$");
}

}  // namespace
