// The S3C24xx touch-screen ADC and RTC, stepped directly and read over the
// bus.
#include "s3c24xx_ADC.h"
#include "s3c24xx_IC.h"
#include "s3c24xx_RTC.h"
#include "s3c_harness.h"

#include <gtest/gtest.h>

namespace {

// Checks the touch-screen ADC and the RTC by calling their periodic functions by hand, so that
// each expectation belongs to an exact step count. Pen positions and auxiliary inputs enter
// through board-side setters, while modes, start commands and clock fields are written over the
// bus as a guest would. Results come back from the unit's own registers and from the pending bits
// in the interrupt controller. Those bits stay set until a 1 is written to them, so the tests that
// count interrupts clear them between steps.
constexpr uint32_t A = S3C24XX_ADC_BASE;
constexpr uint32_t ADCCON = A + 0x00, ADCTSC = A + 0x04, ADCDLY = A + 0x08, ADCDAT0 = A + 0x0C,
                   ADCDAT1 = A + 0x10, ADCUPDN = A + 0x14;
constexpr uint32_t R = S3C24XX_RTC_BASE;
constexpr uint32_t TICNT = R + 0x44, RTCALM = R + 0x50, ALMSEC = R + 0x54, ALMMIN = R + 0x58;
constexpr uint32_t BCDSEC = R + 0x70, BCDMIN = R + 0x74, BCDHOUR = R + 0x78, BCDDATE = R + 0x7C,
                   BCDDAY = R + 0x80, BCDMON = R + 0x84, BCDYEAR = R + 0x88;
constexpr uint32_t SRCPND = S3C24XX_IC_BASE + 0x00, SUBSRCPND = S3C24XX_IC_BASE + 0x18;
// ADCCON with the reset prescaler, out of standby.
constexpr uint32_t ADCCON_RUN = 0x3FC0;

// googletest builds a new fixture for each test, so s3cBoot() runs again before each body and the
// tests can rely on reset values.
class S3cUnit : public testing::Test {
protected:
    SoC* soc = s3cBoot();
    uint32_t rd(uint32_t pa) { return s3cRead(soc, pa); }
    void wr(uint32_t pa, uint32_t v) { s3cWrite(soc, pa, v); }
    // Sub-source numbers begin at S3C24XX_SUB_INTS_START, which is subtracted to get the bit in
    // SUBSRCPND. Main source numbers are SRCPND bits as they stand, so main() shifts by n
    // directly.
    bool sub(uint8_t n) { return rd(SUBSRCPND) >> (n - S3C24XX_SUB_INTS_START) & 1; }
    void clearSub(uint8_t n) { wr(SUBSRCPND, 1u << (n - S3C24XX_SUB_INTS_START)); }
    bool main(uint8_t n) { return rd(SRCPND) >> n & 1; }
};

class S3cAdc : public S3cUnit {
protected:
    void step(unsigned n = 1)
    {
        while (n--)
            s3c24xxAdcPeriodic(soc->adc);
    }
    // A position of -1, -1 lifts the pen; other values used here are raw ADC readings, not pixels.
    void pen(int x, int y) { s3c24xxAdcSetPenPos(soc->adc, int_fast16_t(x), int_fast16_t(y)); }
};

TEST_F(S3cAdc, ResetValuesAndFields)
{
    // This is ADCCON_RUN plus bit 2, the standby bit, so a test has to write ADCCON without that
    // bit before steps have an effect.
    EXPECT_EQ(rd(ADCCON), 0x3FC4u);
    EXPECT_EQ(rd(ADCTSC), 0x58u);
    EXPECT_EQ(rd(ADCDLY), 0xFFu);
    wr(ADCDLY, 0x1234);
    EXPECT_EQ(rd(ADCDLY), 0x34u);
    wr(ADCTSC, 0xFFFF);
    EXPECT_EQ(rd(ADCTSC), 0x1FFu);
    uint16_t h = 0;
    EXPECT_TRUE(s3cTryAccess(soc, ADCDLY, 2, false, &h)) << "halfwords are fine";
    EXPECT_EQ(h, 0x34);
    uint32_t v = 0;
    EXPECT_FALSE(s3cTryAccess(soc, ADCDAT0, 4, true, &v));
    // The capture starts after the refused write to ADCDAT0, so the expected text covers the byte
    // read alone.
    testing::internal::CaptureStderr();
    EXPECT_FALSE(s3cTryAccess(soc, ADCDLY, 1, false, &v));
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "s3c24xxAdcPrvMemAccessF: Unexpected read of 1 bytes to 0x58000008\n");
}

TEST_F(S3cAdc, ConversionEndsAtTheThirdStep)
{
    wr(ADCTSC, 0x01);  // X
    pen(300, 100);
    wr(ADCCON, ADCCON_RUN | 1);
    EXPECT_EQ(rd(ADCCON), ADCCON_RUN) << "the start bit reads 0";
    step(2);
    EXPECT_EQ(rd(ADCCON) >> 15, 0u);
    EXPECT_FALSE(sub(S3C24XX_I_ADC));
    step();
    EXPECT_EQ(rd(ADCCON) >> 15, 1u);
    EXPECT_TRUE(sub(S3C24XX_I_ADC));
    // X = 300 is 0x12C, and the mode written to ADCTSC (1) shows in bits 12-13, which gives
    // 0x112C. Reading the data register also drops the end flag, as the next check of ADCCON
    // shows.
    EXPECT_EQ(rd(ADCDAT0), 0x112Cu);
    EXPECT_EQ(rd(ADCCON) >> 15, 0u) << "read";

    wr(ADCTSC, 0x02);  // Y
    wr(ADCCON, ADCCON_RUN | 1);
    step(3);
    // Y = 100 is 0x64 and mode 2 in bits 12-13 adds 0x2000.
    EXPECT_EQ(rd(ADCDAT1), 0x2064u);
}

TEST_F(S3cAdc, AutoConversionWithThePenUp)
{
    pen(-1, -1);
    wr(ADCTSC, 0x04);
    wr(ADCCON, ADCCON_RUN | 1);
    step(3);
    // Bit 15 is the pen-up flag and bit 14 repeats AUTO_PST, ADCTSC bit 2.
    EXPECT_EQ(rd(ADCDAT0) & 0xF000, 0x8000u | 0x4000u) << "pen up, AUTO_PST";
    EXPECT_EQ(rd(ADCDAT1) & 0xF000, 0x8000u | 0x4000u);
    // The position -1 is cut to the 10 data bits, so code that ignores the pen-up flag sees the
    // largest coordinate.
    EXPECT_EQ(rd(ADCDAT0) & 0x3FF, 0x3FFu) << "the raw -1";
}

TEST_F(S3cAdc, PlainConversionReadsTheSelectedInput)
{
    s3c24xxAdcSetAuxAdc(soc->adc, 0, 1281);
    s3c24xxAdcSetAuxAdc(soc->adc, 5, 3075);
    wr(ADCTSC, 0);
    // The input number sits in ADCCON from bit 3 up. Both non-zero levels equal the value set
    // times 1024 / 3300, rounded down: 1281 gives 397 and 3075 gives 954. Input 3 was not set and
    // reads 0.
    for (auto [mux, level] : {std::pair{0u, 397u}, {5u, 954u}, {3u, 0u}}) {
        wr(ADCCON, ADCCON_RUN | mux << 3 | 1);
        step(3);
        EXPECT_EQ(rd(ADCDAT0) & 0x3FF, level) << "input " << mux;
    }
}

TEST_F(S3cAdc, StartWhileBusyStopsTheEmulation)
{
    wr(ADCCON, ADCCON_RUN | 1);
    // The death test runs the second start in a child process; the first one, made in the parent,
    // is what leaves the unit busy.
    EXPECT_DEATH(wr(ADCCON, ADCCON_RUN | 1), "^adc already busy\n");
}

TEST_F(S3cAdc, StandbyHoldsEverything)
{
    wr(ADCCON, ADCCON_RUN | 4 | 1);
    pen(10, 10);
    step(10);
    EXPECT_EQ(rd(ADCCON) >> 15, 0u);
    EXPECT_EQ(rd(ADCUPDN), 0u);
    // The pen has been down since before this write. Leaving standby lets the next step notice it,
    // without another call to pen().
    wr(ADCCON, ADCCON_RUN);
    step();
    EXPECT_EQ(rd(ADCUPDN), 1u) << "pen down seen";
}

// The touch sub-source comes once per transition, when the controller waits
// for that direction.
TEST_F(S3cAdc, PenTransitionsInterruptOnceEach)
{
    // 0xD3 and 0x1D3 differ in bit 8, which selects the direction waited for. The sub-source is
    // raised from within pen() itself, with no step and still in standby, whereas ADCUPDN changes
    // in a step outside standby.
    wr(ADCTSC, 0xD3);  // waiting for pen down
    pen(50, 60);
    EXPECT_TRUE(sub(S3C24XX_I_TC));
    clearSub(S3C24XX_I_TC);
    pen(51, 61);
    pen(-1, -1);
    EXPECT_FALSE(sub(S3C24XX_I_TC)) << "still waiting for pen down, which was reported";
    pen(52, 62);
    wr(ADCTSC, 0x1D3);  // waiting for pen up
    pen(53, 63);
    EXPECT_FALSE(sub(S3C24XX_I_TC));
    pen(-1, -1);
    EXPECT_TRUE(sub(S3C24XX_I_TC));
    clearSub(S3C24XX_I_TC);
    wr(ADCCON, ADCCON_RUN);  // out of standby
    step();
    EXPECT_EQ(rd(ADCUPDN), 2u) << "pen up while waiting for it";
    wr(ADCUPDN, 0);
    EXPECT_EQ(rd(ADCUPDN), 0u);

    wr(ADCTSC, 0xD0);  // XY_PST 0: no transition is reported
    pen(1, 1);
    EXPECT_FALSE(sub(S3C24XX_I_TC));
}

class S3cRtc : public S3cUnit {
protected:
    void step(unsigned n = 1)
    {
        while (n--)
            s3c24xxRtcPeriodic(soc->rtc);
    }
    // The RTC is stepped 128 times per second of guest time.
    void second() { step(128); }
    void setTime(uint32_t year, uint32_t mon, uint32_t date, uint32_t day, uint32_t hour, uint32_t min, uint32_t sec)
    {
        wr(BCDYEAR, year);
        wr(BCDMON, mon);
        wr(BCDDATE, date);
        wr(BCDDAY, day);
        wr(BCDHOUR, hour);
        wr(BCDMIN, min);
        wr(BCDSEC, sec);
    }
    std::vector<uint32_t> time()
    {
        return {rd(BCDYEAR), rd(BCDMON), rd(BCDDATE), rd(BCDDAY), rd(BCDHOUR), rd(BCDMIN), rd(BCDSEC)};
    }
};

TEST_F(S3cRtc, EveryRunStartsAtTheSameTime)
{
    EXPECT_EQ(time(), (std::vector<uint32_t>{0x20, 0x09, 0x19, 0x06, 0, 0, 0}));
    EXPECT_EQ(s3cRead8(soc, BCDYEAR), 0x20u);
    step(127);
    EXPECT_EQ(rd(BCDSEC), 0u);
    step();
    EXPECT_EQ(rd(BCDSEC), 1u) << "128 steps make a second";
}

TEST_F(S3cRtc, CarriesThroughMinutesDaysMonthsAndYears)
{
    // Values are BCD, so 0x59 is 59. The day of the week runs from 1 to 7 and wraps to 1,
    // independently of the date.
    struct Case {
        std::vector<uint32_t> before, after;  // year, month, date, day, hour, min, sec
    };
    // Year 0x24 is a leap year and reaches February 29, year 0x21 goes straight to March 1, and
    // 0x99 wraps to 0x00. Month 0 has no defined length, and the 30th is still followed by the
    // 31st.
    const Case cases[] = {
        {{0x20, 0x09, 0x19, 0x06, 0x10, 0x41, 0x59}, {0x20, 0x09, 0x19, 0x06, 0x10, 0x42, 0x00}},
        {{0x21, 0x02, 0x28, 0x07, 0x23, 0x59, 0x59}, {0x21, 0x03, 0x01, 0x01, 0x00, 0x00, 0x00}},
        {{0x24, 0x02, 0x28, 0x07, 0x23, 0x59, 0x59}, {0x24, 0x02, 0x29, 0x01, 0x00, 0x00, 0x00}},
        {{0x99, 0x12, 0x31, 0x03, 0x23, 0x59, 0x59}, {0x00, 0x01, 0x01, 0x04, 0x00, 0x00, 0x00}},
        {{0x20, 0x04, 0x30, 0x02, 0x23, 0x59, 0x59}, {0x20, 0x05, 0x01, 0x03, 0x00, 0x00, 0x00}},
        {{0x20, 0x00, 0x30, 0x02, 0x23, 0x59, 0x59}, {0x20, 0x00, 0x31, 0x03, 0x00, 0x00, 0x00}},  // month 0
    };
    for (const Case& c : cases) {
        const auto& b = c.before;
        setTime(b[0], b[1], b[2], b[3], b[4], b[5], b[6]);
        second();
        EXPECT_EQ(time(), c.after);
    }
}

TEST_F(S3cRtc, TickEveryCountPlusOneSteps)
{
    struct Case {
        uint32_t ticnt;
        unsigned steps, ticks;
    };
    // Bit 7 enables the tick and the low 7 bits hold the count. 0x83 has count 3, so it ticks each
    // 4 steps: 64 / 4 = 16. 0xFF needs 128 steps per tick, and 0x7F leaves the enable bit clear.
    const Case cases[] = {{0x80, 64, 64}, {0xFF, 256, 2}, {0x83, 64, 16}, {0x7F, 512, 0}};
    for (const Case& c : cases) {
        wr(TICNT, c.ticnt);
        unsigned ticks = 0;
        for (unsigned i = 0; i < c.steps; i++) {
            step();
            ticks += main(S3C24XX_I_TICK);
            // Without this acknowledgement one tick would be counted again at each later step.
            wr(SRCPND, 1u << S3C24XX_I_TICK);
        }
        EXPECT_EQ(ticks, c.ticks) << std::hex << c.ticnt;
    }
    // Two steps, a rewrite and three more make five, past the four that count 3 needs. The tick
    // still waits for the fourth step after the rewrite.
    wr(TICNT, 0x83);
    step(2);
    wr(TICNT, 0x83);
    step(3);
    EXPECT_FALSE(main(S3C24XX_I_TICK)) << "the write restarted the countdown";
    step();
    EXPECT_TRUE(main(S3C24XX_I_TICK));
}

// The enabled fields are compared at every step, so the alarm comes at each
// step of the matching second.
TEST_F(S3cRtc, AlarmAtEveryStepOfTheMatchingSecond)
{
    wr(ALMSEC, 0x30);
    wr(ALMMIN, 0x05);
    // Bit 6 enables the alarm and bit 0 the comparison of seconds. ALMMIN is already set but not
    // compared, so minute 0 does not prevent the alarm.
    wr(RTCALM, 0x41);
    wr(BCDSEC, 0x29);
    unsigned alarms = 0;
    // The second turns to 0x30 at i = 127 and to 0x31 at i = 255, so the range holds the matching
    // second whole, with steps on both sides.
    for (unsigned i = 0; i < 3 * 128; i++) {
        step();
        const bool at30 = rd(BCDSEC) == 0x30;
        EXPECT_EQ(main(S3C24XX_I_RTC), at30) << "step " << i;
        alarms += main(S3C24XX_I_RTC);
        wr(SRCPND, 1u << S3C24XX_I_RTC);
    }
    EXPECT_EQ(alarms, 128u);
    wr(RTCALM, 0x43);  // and the minute
    wr(BCDSEC, 0x30);
    step();
    EXPECT_FALSE(main(S3C24XX_I_RTC));
    wr(BCDMIN, 0x05);
    step();
    EXPECT_TRUE(main(S3C24XX_I_RTC));
}

TEST_F(S3cRtc, FieldsAndAccessSizes)
{
    wr(BCDHOUR, 0xFF);
    EXPECT_EQ(rd(BCDHOUR), 0x3Fu);
    wr(RTCALM, 0xFF);
    EXPECT_EQ(rd(RTCALM), 0x7Fu);
    // The RTC takes bytes and words but refuses halfwords, the reverse of the ADC, which takes
    // halfwords and refuses bytes.
    uint8_t b = 0x12;
    EXPECT_TRUE(s3cTryAccess(soc, BCDMIN, 1, true, &b));
    EXPECT_EQ(rd(BCDMIN), 0x12u);
    uint32_t v = 0;
    for (uint32_t off : {0x00u, 0x3Cu, 0x48u, 0x4Cu})
        EXPECT_FALSE(s3cTryAccess(soc, R + off, 4, false, &v)) << std::hex << off;
    testing::internal::CaptureStderr();
    EXPECT_FALSE(s3cTryAccess(soc, BCDSEC, 2, false, &v));
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "s3c24xxRtcPrvMemAccessF: Unexpected read of 2 bytes to 0x57000070\n");
}

}  // namespace
