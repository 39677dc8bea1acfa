// The S3C24xx GPIO unit: pin levels by direction, the external interrupts,
// the status and miscellaneous registers, and the board-side entry points.
#include "s3c24xx_GPIO.h"
#include "s3c24xx_IC.h"
#include "s3c_harness.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

// Exercises the GPIO unit from both sides: the guest's registers over the bus, and the board's
// calls that drive a pin, ask its state or register callbacks. A driven level passes through the
// pin's configured direction to GPxDAT, and for external interrupt pins through the EXTINT mode to
// EINTPEND and on to SRCPND. Levels and pending bits persist between calls, so the interrupt tests
// first set the modes and then clear what is pending. Expectations that depend on the chip are
// chosen with kIs2440.
constexpr uint32_t G = S3C24XX_GPIO_BASE;
constexpr uint32_t GPACON = G + 0x00, GPADAT = G + 0x04;
constexpr uint32_t GPBCON = G + 0x10, GPBDAT = G + 0x14, GPDUP = G + 0x38;
constexpr uint32_t GPFCON = G + 0x50, GPFDAT = G + 0x54;
constexpr uint32_t MISCCR = G + 0x80, DCLKCON = G + 0x84, EXTINT0 = G + 0x88;
constexpr uint32_t EINTMASK = G + 0xA4, EINTPEND = G + 0xA8;
constexpr uint32_t GSTATUS0 = G + 0xAC, GSTATUS1 = G + 0xB0, GSTATUS2 = G + 0xB4, GSTATUS3 = G + 0xB8;
constexpr uint32_t DSC0 = G + 0xC4, MSLCON = G + 0xCC, GPJCON = G + 0xD0, GPJDAT = G + 0xD4;
constexpr uint32_t SRCPND = S3C24XX_IC_BASE;

// The port index counts from port B as 0, so port F is 4 and gpf(1) is GPIO 97. Port A pins lie
// outside this scheme and are used by their plain numbers.
constexpr uint8_t gpf(unsigned pin) { return s3c24xxGpioNum(4, pin); }

class S3cGpio : public testing::Test {
protected:
    SoC* soc = s3cBoot();
    uint32_t rd(uint32_t pa) { return s3cRead(soc, pa); }
    void wr(uint32_t pa, uint32_t v) { s3cWrite(soc, pa, v); }
    void set(uint8_t gpio, bool on) { socGpioSetState(soc->gpio, gpio, on); }
    SocGpioState state(uint8_t gpio) { return socGpioGetState(soc->gpio, gpio); }
    // Every EINT on rising edges and nothing pending.
    void quietEints()
    {
        // Each EINT has a 4-bit field, eight to a register. The modes must change before the
        // pending bits are cleared: in low-level mode the low inputs would raise them again.
        // SRCPND goes last, to drop what the earlier writes raised.
        for (uint32_t i = 0; i < 3; i++)
            wr(EXTINT0 + 4 * i, 0x44444444);
        wr(EINTPEND, 0xFFFFFFFF);
        wr(SRCPND, 0xFFFFFFFF);
    }
};

TEST_F(S3cGpio, ResetValues)
{
    EXPECT_EQ(rd(GPACON), 0x7FFFFFu);
    EXPECT_EQ(rd(GPDUP), 0xF000u);
    EXPECT_EQ(rd(MISCCR), kIs2440 ? 0x10020u : 0x10330u);
    EXPECT_EQ(rd(EINTMASK), 0xFFFFF0u);
    EXPECT_EQ(rd(GSTATUS1), kIs2440 ? 0x32440001u : 0x32410002u);
    EXPECT_EQ(rd(GSTATUS2), 1u);
    // Every EINT input is low in low-level mode.
    EXPECT_EQ(rd(EINTPEND), 0xFFFFF0u);
    // Sources 0-3 are EINT0-3, source 4 is EINT4-7 and source 5 is EINT8-23.
    EXPECT_EQ(rd(SRCPND) & 0x3F, 0x3Fu);
}

TEST_F(S3cGpio, RegistersKeepTheirFieldsOnly)
{
    struct Case {
        uint32_t pa, written, read;
    };
    const Case cases[] = {
        {GPACON, 0xFFFFFFFF, 0x7FFFFF}, {GPADAT, 0xFFFFFFFF, 0x7FFFFF},  {GPBCON, 0xFFFFFFFF, 0x3FFFFF},
        {MISCCR, 0xFFFFFFFF, 0x7F377B}, {DCLKCON, 0xFFFFFFFF, 0x0FF30FF3}, {EINTMASK, 0xFFFFFFFF, 0xFFFFF0},
        {GSTATUS3, 0x12345678, 0x12345678},
    };
    for (const Case& c : cases) {
        wr(c.pa, c.written);
        EXPECT_EQ(rd(c.pa), c.read) << std::hex << c.pa;
    }
    wr(GSTATUS2, 1);
    EXPECT_EQ(rd(GSTATUS2), 0u) << "cleared by writing 1";
    EXPECT_EQ(s3cRead8(soc, MISCCR + 1), 0x7F377Bu >> 8 & 0xFF) << "a byte of the word";
}

TEST_F(S3cGpio, S3c2440RegistersExistOnItOnly)
{
    // A successful read stores into v, so the write to the next register carries the value just
    // read from the one before.
    uint32_t v = 0xFFFFFFFF;
    for (uint32_t pa : {DSC0, MSLCON, GPJCON, GPJDAT}) {
        EXPECT_EQ(s3cTryAccess(soc, pa, 4, true, &v), kIs2440) << std::hex << pa;
        EXPECT_EQ(s3cTryAccess(soc, pa, 4, false, &v), kIs2440) << std::hex << pa;
    }
    if (kIs2440) {
        EXPECT_EQ(rd(MSLCON), 0xFFFu);
    }
    // These offsets hold no register on either chip, and GSTATUS0 and GSTATUS1 refuse writes.
    for (uint32_t off : {0x08u, 0x1Cu, 0x7Cu, 0xC0u, 0xDCu})
        EXPECT_FALSE(s3cTryAccess(soc, G + off, 4, false, &v)) << std::hex << off;
    EXPECT_FALSE(s3cTryAccess(soc, GSTATUS0, 4, true, &v));
    EXPECT_FALSE(s3cTryAccess(soc, GSTATUS1, 4, true, &v));
}

TEST_F(S3cGpio, ByteWritesAndHalfwordsAreRefused)
{
    // The refusal of bytes holds for writes alone; a byte read of MISCCR succeeds in the test of
    // the register fields.
    uint32_t v = 0;
    testing::internal::CaptureStderr();
    EXPECT_FALSE(s3cTryAccess(soc, MISCCR, 1, true, &v));
    EXPECT_FALSE(s3cTryAccess(soc, MISCCR, 2, false, &v));
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "socGpioPrvMemAccessF: Unexpected write of 1 bytes to 0x56000080\n"
              "socGpioPrvMemAccessF: Unexpected read of 2 bytes to 0x56000080\n");
}

// GPxDAT reads the levels: the latch of an output, the driven level of an
// input or function-0 pin, low for a function-1 pin.
TEST_F(S3cGpio, PinLevelFollowsItsDirection)
{
    const uint8_t b3 = s3c24xxGpioNum(0, 3);
    set(b3, true);
    EXPECT_EQ(rd(GPBDAT) >> 3 & 1, 1u);
    EXPECT_EQ(state(b3), SocGpioStateHiZ);
    // GPBCON has two bits per pin, so pin 3 uses bits 6-7: 0 input, 1 output, 2 and 3 the two
    // functions. As an output the pin shows its latch, still 0, although the board drives it high.
    wr(GPBCON, 1u << 6);  // output
    EXPECT_EQ(rd(GPBDAT) >> 3 & 1, 0u);
    wr(GPBDAT, 1u << 3);
    EXPECT_EQ(rd(GPBDAT) >> 3 & 1, 1u);
    EXPECT_EQ(state(b3), SocGpioStateHigh);
    wr(GPBCON, 2u << 6);
    EXPECT_EQ(rd(GPBDAT) >> 3 & 1, 1u) << "function 0 shows the driven level";
    EXPECT_EQ(state(b3), SocGpioStateAFR0);
    wr(GPBCON, 3u << 6);
    EXPECT_EQ(rd(GPBDAT) >> 3 & 1, 0u);
    EXPECT_EQ(state(b3), SocGpioStateAFR1);

    EXPECT_EQ(state(5), SocGpioStateAFR0) << "port A pins start as functions";
    // Port A has one configuration bit per pin, where 1 is the function and 0 an output, so there
    // is no input state.
    wr(GPACON, 0);
    wr(GPADAT, 1u << 5);
    EXPECT_EQ(state(5), SocGpioStateHigh);
    EXPECT_EQ(state(4), SocGpioStateLow);

    set(161, true);
    // The status inputs start at GPIO 160, so 161 is bit 1. They have no direction and report the
    // driven level.
    EXPECT_EQ(rd(GSTATUS0), 0x2u);
    EXPECT_EQ(state(161), SocGpioStateHigh);
}

TEST_F(S3cGpio, RisingEdgeSetsEintpendOnce)
{
    quietEints();
    wr(EXTINT0, 0x44444444);
    EXPECT_EQ(rd(EINTPEND), 0u);
    set(gpf(5), true);
    EXPECT_EQ(rd(EINTPEND), 1u << 5);
    // EINT0-3 stay raised (see below); source 4 carries EINT4-7.
    EXPECT_EQ(rd(SRCPND) & ~0xFu, 1u << S3C24XX_I_EINT4_7);
    // EINTPEND is cleared before SRCPND because it feeds it; in the other order the source could
    // be raised again.
    wr(EINTPEND, 1u << 5);
    wr(SRCPND, 1u << S3C24XX_I_EINT4_7);
    set(gpf(5), true);
    EXPECT_EQ(rd(EINTPEND), 0u) << "no new edge";
    EXPECT_EQ(rd(SRCPND) & ~0xFu, 0u);
}

TEST_F(S3cGpio, EachExtintModeFiresOnItsCondition)
{
    // Mode, then the levels driven after a low start, and whether each step
    // sets the pending bit.
    struct Case {
        unsigned mode;
        std::vector<bool> levels, fires;
    };
    // The first row starts low in low-level mode: going high does not fire, going low does, and
    // staying low fires again because a level needs no change. The rising-edge row fires on its
    // first step and not on the repeated high.
    const Case cases[] = {
        {0, {true, false, false}, {false, true, true}},   // low level
        {1, {true, true, false}, {true, true, false}},    // high level
        {2, {true, false, false}, {false, true, false}},  // falling edge
        {5, {true, true, false}, {true, false, false}},   // rising edge
        {7, {true, false, true}, {true, true, true}},     // both edges
    };
    for (const Case& c : cases) {
        quietEints();
        set(gpf(6), false);
        // EINT6 is the field at bits 24-27 of EXTINT0; the other seven fields keep the rising-edge
        // mode.
        wr(EXTINT0, (0x44444444 & ~(0xFu << 24)) | c.mode << 24);
        // The low start level may already have set the bit when the mode was written, so it is
        // cleared before the first step. Clearing after each step ties a set bit to that step.
        wr(EINTPEND, 0xFFFFFFFF);
        for (size_t i = 0; i < c.levels.size(); i++) {
            set(gpf(6), c.levels[i]);
            EXPECT_EQ(rd(EINTPEND) >> 6 & 1, c.fires[i]) << "mode " << c.mode << " step " << i;
            wr(EINTPEND, 0xFFFFFFFF);
        }
    }
}

// EINT0-3 sit in EINTPEND's hidden low bits: the guest clears them in the
// interrupt controller, and the next recalculation raises them again.
TEST_F(S3cGpio, Eint0To3CannotBeClearedInEintpend)
{
    wr(EINTPEND, 0xFFFFFFFF);
    EXPECT_EQ(rd(EINTPEND), 0u);
    wr(SRCPND, 0xF);
    // Pin 7 is already low. The call matters because it makes the unit recalculate, which raises
    // EINT0-3 from their hidden bits.
    EXPECT_EQ(rd(SRCPND) & 0xF, 0u);
    set(gpf(7), false);
    EXPECT_EQ(rd(SRCPND) & 0xF, 0xFu);
}

TEST_F(S3cGpio, CallbacksSeeLevelAndDirectionChanges)
{
    std::vector<std::string> log;
    // The callbacks are plain function pointers and cannot capture, so they reach the log through
    // this static pointer, which must be set before they are registered.
    static std::vector<std::string>* sLog;
    sLog = &log;
    auto pinCb = [](void*, uint32_t gpio, bool from, bool to) {
        sLog->push_back(std::to_string(gpio) + ":" + std::to_string(from) + ">" + std::to_string(to));
    };
    socGpioSetNotif(soc->gpio, 3, pinCb, nullptr);
    socGpioSetNotif(soc->gpio, gpf(1), pinCb, nullptr);
    socGpioSetDirsChangedNotif(soc->gpio, [](void*) { sLog->push_back("dirs"); }, nullptr);
    wr(GPADAT, 1u << 3);
    wr(GPADAT, 1u << 3);
    set(gpf(1), true);
    wr(GPFCON, 1u << 2);  // pin 1 an output, latch 0
    wr(GPACON, 0);
    // The repeated GPADAT write adds nothing, since the level did not change. Making pin 97 an
    // output replaces the driven 1 with latch 0, and that level change is reported before the
    // direction change. Port A reports its latch even while the pin is a function, so clearing
    // GPACON adds just the direction entry.
    EXPECT_EQ(log, (std::vector<std::string>{"3:0>1", "97:0>1", "97:1>0", "dirs", "dirs"}));
}

TEST_F(S3cGpio, PinsTheChipLacksStopTheEmulation)
{
    EXPECT_DEATH(set(s3c24xxGpioNum(0, 11), true), "^GPIOB has no pin 11 on S3C24xx\n");
    if (kIs2440)
        EXPECT_DEATH(state(s3c24xxGpioNum(7, 13)), "^GPIOI has no pin 13 on S3C24xx\n");
    else
        EXPECT_DEATH(state(s3c24xxGpioNum(7, 0)), "^GPIOI has no pin 0 on S3C24xx\n");
    // Port A pins cannot be driven by the board, though their state can be asked for pins that
    // exist; 25 lies beyond the 23 bits of GPACON.
    EXPECT_DEATH(set(7, true), "^GPIOA has no settable pins on S3C24xx\n");
    EXPECT_DEATH(state(25), "^GPIOA has no settable pin 25 on S3C24xx\n");
    EXPECT_DEATH(set(164, true), "^gpio pin 164 not understood\n");
}

}  // namespace
