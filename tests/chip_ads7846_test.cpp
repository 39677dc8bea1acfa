// The ADS7846 on chip select 0 of the real OMAP uWire with its pen-down line
// on GPIO 6, as the Zire 71 and Zire 21 wire it: conversions of every
// channel in both modes and reference kinds, bit counts on either side of
// the 8-bit control byte, the pen and battery inputs, and the control bytes
// that stop the emulation; and a guest reading a touch through the run loop.
#include "machine.h"
#include "omap_GPIO.h"
#include "omap_harness.h"
#include "omap_uWire.h"
#include "uwiredev_ADS7846.h"

#include <gtest/gtest.h>

namespace {

constexpr uint32_t TDR = OMAP_UWIRE_BASE + 0x00, CSR = OMAP_UWIRE_BASE + 0x04;
constexpr uint16_t CS_CMD = 1u << 12, START = 1u << 13;
constexpr uint32_t GPIO_DATA_INPUT = OMAP_SHARED_GPIO_BASE + 0x00, GPIO_PIN_CONTROL = OMAP_SHARED_GPIO_BASE + 0x18;
constexpr uint8_t PEN_GPIO = 6;

// Control bytes: start, channel, 8-bit mode, single-ended, power-down 3.
constexpr uint8_t ctrl(unsigned a, bool mode8, bool ser)
{
    return uint8_t(0x80 | a << 4 | (mode8 ? 8 : 0) | (ser ? 4 : 0) | 3);
}

class Ads7846Test : public testing::Test {
protected:
    Ads7846* ads = nullptr;
    OmapRig r{boot()};

    OmapRig boot()
    {
        nullBoard.setup = [this](SocPeriphs* sp, Keypad*, VSD*) { ads = ads7846init(sp->uw, 0, sp->gpio, PEN_GPIO); };
        OmapRig rig;
        nullBoard.setup = nullptr;
        return rig;
    }
    void select(bool on)
    {
        r.wr(CSR, on ? CS_CMD : 0, 2);
        socUwirePeriodic(r.soc->uWire);
    }
    // One transfer with the chip select held: the low nW bits of `word` sent
    // MSB first, nR bits back.
    uint16_t xfer(uint16_t word, unsigned nW, unsigned nR)
    {
        r.wr(TDR, nW ? uint16_t(word << (16 - nW)) : 0, 2);
        r.wr(CSR, uint16_t(nR | nW << 5 | CS_CMD | START), 2);
        socUwirePeriodic(r.soc->uWire);
        return uint16_t(r.rd(TDR, 2));
    }
    bool penLine()
    {
        r.wr(GPIO_PIN_CONTROL, 0xFFFF);
        return r.rd(GPIO_DATA_INPUT) >> PEN_GPIO & 1;
    }
};

TEST_F(Ads7846Test, ConversionsOfEveryChannel)
{
    ads7846penInput(ads, 0x123, 0x456, 0x300);
    ads7846setAdc(ads, Ads7846auxTypeBatt, 1025);
    ads7846setAdc(ads, Ads7846auxTypeAux, 2500);
    ads7846setAdc(ads, Ads7846auxTypeTemp0, 500);
    ads7846setAdc(ads, Ads7846auxTypeTemp1, 100000);
    struct Case {
        uint8_t ctrl;
        uint16_t expected;
    };
    const Case cases[] = {
        {ctrl(5, false, false), 0x123},           // x
        {ctrl(1, false, false), 0x456},           // y
        {ctrl(3, false, false), 0x300},           // z1
        {ctrl(4, false, false), 4095 - 0x300},    // z2
        {ctrl(5, false, true), 0x123},            // the touch channels in either reference
        {ctrl(2, false, true), 1678},             // battery
        {ctrl(6, false, true), 4095},             // auxiliary at the reference: full scale
        {ctrl(0, false, true), 819},              // temperature 0
        {ctrl(7, false, true), 4095},             // far above the reference: saturated
        {ctrl(1, true, false), (0x456 * 16) & 0xFFF},  // 8-bit mode: the value times 16
    };
    select(true);
    for (const Case& c : cases)
        EXPECT_EQ(xfer(c.ctrl, 8, 12), c.expected) << std::hex << unsigned(c.ctrl);
}

// The clock that completes the control byte shifts out the result's bit 12;
// leading zeros before the start bit are ignored.
TEST_F(Ads7846Test, BitCountsAroundTheControlByte)
{
    ads7846penInput(ads, 0xABC, 0, 0x800);
    select(true);
    EXPECT_EQ(xfer(0xD3, 8, 12), 0xABC);
    EXPECT_EQ(xfer(0xD3, 8, 16), 0xABC0) << "four trailing zeros";
    EXPECT_EQ(xfer(0x00D3, 16, 12), 0xABC) << "leading zeros";
    EXPECT_EQ(xfer(0xD3, 8, 4), 0xA) << "the top nibble";
    EXPECT_EQ(xfer(0, 0, 8), 0xBC) << "the rest in a later transfer";
    EXPECT_EQ(xfer(0x1A, 5, 0), 0) << "a control byte split over two transfers";
    EXPECT_EQ(xfer(0x3, 3, 12), 0xABC);

    ads7846penInput(ads, 0x0AB, 0, 0x800);
    EXPECT_EQ(xfer(0xDB, 8, 12), 0xAB0) << "8-bit mode";
}

// The uWire calls only selected clients; called unselected the chip answers
// nothing and takes no bits.
TEST_F(Ads7846Test, SelectionRestartsTheControlByte)
{
    ads7846penInput(ads, 0x321, 0, 0x800);
    EXPECT_EQ(ads7846prvUwireClientProc(ads, 8, 12, 0xD3), 0u) << "unselected";
    select(true);
    EXPECT_EQ(xfer(0x6, 3, 0), 0) << "three bits of a control byte";
    select(false);
    select(true);
    EXPECT_EQ(xfer(0xD3, 8, 12), 0x321);

    // The output register is not cleared by a selection: a result half read
    // before it comes out after it.
    EXPECT_EQ(xfer(0xD3, 8, 4), 0x3);
    select(false);
    select(true);
    EXPECT_EQ(xfer(0, 0, 8), 0x21);
}

TEST_F(Ads7846Test, PenLineFollowsThePressure)
{
    EXPECT_TRUE(penLine()) << "pen up from the start";
    ads7846penInput(ads, 100, 200, 0x800);
    EXPECT_FALSE(penLine());
    ads7846penInput(ads, 3578, 267, 0);
    EXPECT_TRUE(penLine());
    select(true);
    EXPECT_EQ(xfer(ctrl(4, false, false), 8, 12), 4095) << "z2 with the pen up";
    EXPECT_EQ(xfer(ctrl(3, false, false), 8, 12), 0) << "z1";
}

TEST_F(Ads7846Test, DifferentialConversionOfAnInputChannelReportsZero)
{
    ads7846setAdc(ads, Ads7846auxTypeBatt, 1025);
    select(true);
    uint16_t got = 1;
    EXPECT_EQ(stderrOf([&] { got = xfer(ctrl(2, false, false), 8, 12); }),
              "ADS7846 cannot perform measurement 2 in differential mode\n");
    EXPECT_EQ(got, 0);
}

TEST(Ads7846DeathTest, WithoutPenLineAndOnATakenChipSelect)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    OmapRig r;
    Ads7846* ads = ads7846init(r.soc->uWire, 1, r.soc->gpio, -1);
    ads7846penInput(ads, 1, 2, 0x800);  // no line to drive
    EXPECT_DEATH(ads7846init(r.soc->uWire, 1, r.soc->gpio, -1), "^cannot add ADS7846 to uWire\n$");
}

// A selection in the middle of a control byte keeps the start flag: the
// zeros sent next complete a byte without its start bit.
TEST(Ads7846DeathTest, ControlByteWithoutStartBitStops)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_DEATH(
        {
            OmapRig r;
            ads7846init(r.soc->uWire, 0, r.soc->gpio, -1);
            r.wr(CSR, CS_CMD, 2);
            socUwirePeriodic(r.soc->uWire);
            r.wr(TDR, 0xC000, 2);  // start and one more bit
            r.wr(CSR, uint16_t(2 << 5 | CS_CMD | START), 2);
            r.wr(CSR, 0, 2);
            socUwirePeriodic(r.soc->uWire);
            r.wr(CSR, CS_CMD, 2);
            socUwirePeriodic(r.soc->uWire);
            r.wr(TDR, 0x0000, 2);
            r.wr(CSR, uint16_t(8 << 5 | CS_CMD | START), 2);
        },
        "^ADS7846 expects top bit set in RXed byte. Got 0x00\n$");
}

}  // namespace

namespace {

TEST(Ads7846Guest, GuestReadsATouchAndTheBattery)
{
    Ads7846* ads = nullptr;
    nullBoard.setup = [&](SocPeriphs* sp, Keypad*, VSD*) {
        ads = ads7846init(sp->uw, 0, sp->gpio, PEN_GPIO);
        ads7846setAdc(ads, Ads7846auxTypeBatt, 1025);
    };
    OmapRig r("chip_ads7846");
    nullBoard.setup = nullptr;
    ASSERT_NE(r.runUntil(20000,
                         [&](uint32_t n) {
                             if (n == 3000)  // the guest waits for the pen
                                 ads7846penInput(ads, 2695, 1064, 0x800);
                             return r.mailbox(0) == MAILBOX_DONE;
                         }),
              0u);
    EXPECT_EQ(r.mailbox(1), 2695u);
    EXPECT_EQ(r.mailbox(2), 1064u);
    EXPECT_EQ(r.mailbox(3), 0x800u);
    EXPECT_EQ(r.mailbox(4), 1678u);
    EXPECT_EQ(r.mailbox(5), 2695u << 4);
    EXPECT_EQ(r.mailbox(6), 0u) << "pen still down";
}

}  // namespace
