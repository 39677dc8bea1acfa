// The OMAP RTC: clamping of written fields, the 12-hour form, the second's
// carry through the calendar, the alarm and the timer interrupt's periods.
#include "machine.h"
#include "omap_IC.h"
#include "omap_RTC.h"
#include "omap_harness.h"

#include <gtest/gtest.h>
#include <string>

namespace {

// The tests set the clock through byte-wide registers, advance it by calling the RTC's periodic
// function directly, and read the result back. Each call stands for one second, so no run loop or
// host time is involved. Fields are binary-coded decimal, which is why times are written and
// printed in hex. Interrupts are observed in the second-level controller's pending bits, not by a
// running guest. Mode, time and interrupt settings persist within a rig, so tests that loop over
// cases set them again for each case.
constexpr uint32_t RTC = OMAP_RTC_BASE;
// The alarm repeats the layout of the time from SEC to YEAR, so its minute is at ALARM + MIN,
// 0x24. That lets setTime and time serve both sets through their base argument.
constexpr uint32_t SEC = 0x00, MIN = 0x04, HOUR = 0x08, DAY = 0x0C, MONTH = 0x10, YEAR = 0x14, WEEK = 0x18,
                   ALARM = 0x20, CTRL = 0x40, STATUS = 0x44, INTR = 0x48;
constexpr uint32_t MODE_12H = 0x08;

// In 12-hour form bit 7 of the hour marks PM, so 0x91 is 11 PM and 0x11 is 11 AM.
struct Clock {
    uint8_t yr, month, day, hr, min, sec;
};

class OmapRtc : public testing::Test {
protected:
    OmapRig r;

    uint32_t reg(uint32_t off) { return r.rd(RTC + off, 1); }
    void set(uint32_t off, uint32_t v) { r.wr(RTC + off, v, 1); }
    // Written year first, so that no field is clamped against a stale one.
    void setTime(const Clock& c, uint32_t base = SEC)
    {
        set(base + YEAR, c.yr);
        set(base + MONTH, c.month);
        set(base + DAY, c.day);
        set(base + HOUR, c.hr);
        set(base + MIN, c.min);
        set(base + SEC, c.sec);
    }
    std::string time(uint32_t base = SEC)
    {
        char s[32];
        snprintf(s, sizeof s, "%02x-%02x-%02x %02x:%02x:%02x", reg(base + YEAR), reg(base + MONTH), reg(base + DAY),
                 reg(base + HOUR), reg(base + MIN), reg(base + SEC));
        return s;
    }
    void second() { omapRtcPeriodic(r.soc->rtc); }
};

TEST_F(OmapRtc, StartsOnTheSameDayEveryRun)
{
    EXPECT_EQ(time(), "88-03-28 08:01:01");
    EXPECT_EQ(reg(STATUS), 0x80u) << "power-up";
    EXPECT_EQ(reg(WEEK), 0u);
    second();
    EXPECT_EQ(time(), "88-03-28 08:01:02");
    set(STATUS, 0x80);
    // Status bits are cleared by writing a 1 to them.
    EXPECT_EQ(reg(STATUS), 0u);
}

TEST_F(OmapRtc, WrittenFieldsAreClampedIntoTheirRanges)
{
    set(SEC, 0x75);
    EXPECT_EQ(reg(SEC), 0x59u);
    set(DAY, 0x00);
    EXPECT_EQ(reg(DAY), 0x01u);
    set(HOUR, 0x24);
    EXPECT_EQ(reg(HOUR), 0x23u);
    set(MONTH, 0x13);
    EXPECT_EQ(reg(MONTH), 0x12u);
    set(WEEK, 9);
    // The weekday wraps where the others saturate: 9 comes back as 9 - 7 = 2, not as the top of
    // its range.
    EXPECT_EQ(reg(WEEK), 2u);
    // February of a leap year and of the next.
    set(DAY, 0x31);
    set(MONTH, 0x02);
    // Writing the month also pulls in the day already held: 31 becomes 29 because the year is
    // still 88.
    EXPECT_EQ(reg(DAY), 0x29u);
    set(MONTH, 0x03);
    set(DAY, 0x31);
    set(YEAR, 0x89);
    set(MONTH, 0x02);
    EXPECT_EQ(reg(DAY), 0x28u);
    // The alarm likewise.
    set(ALARM + MIN, 0x99);
    EXPECT_EQ(reg(ALARM + MIN), 0x59u);
    EXPECT_EQ(reg(ALARM + DAY), 0x01u) << "the alarm's fields were clamped too";
}

TEST_F(OmapRtc, TwelveHourFormConvertsTheHours)
{
    set(HOUR, 0x00);
    set(MIN, 0x30);
    set(ALARM + HOUR, 0x13);
    set(CTRL, MODE_12H);
    EXPECT_EQ(reg(HOUR), 0x12u) << "12 AM";
    EXPECT_EQ(reg(ALARM + HOUR), 0x81u) << "1 PM";
    set(HOUR, 0x00);
    // Hours run from 1 to 12 in this form, so 0 is raised to 1.
    EXPECT_EQ(reg(HOUR), 0x01u);
    set(HOUR, 0x93);
    EXPECT_EQ(reg(HOUR), 0x92u) << "12 PM, the PM bit kept";
    set(CTRL, 0);
    EXPECT_EQ(reg(HOUR), 0x12u);
    EXPECT_EQ(reg(ALARM + HOUR), 0x13u);
    set(CTRL, 0xFF);
    EXPECT_EQ(reg(CTRL), 0x7Fu);
}

TEST_F(OmapRtc, TheSecondCarriesThroughTheCalendar)
{
    struct Case {
        Clock from;
        bool h12;
        const char* to;
    };
    // The carry is decimal: 09:59:59 goes to 0x10, not 0x0A. In 12-hour form the PM bit flips on
    // reaching 12, so 0x11 goes to 0x92, and the hour after 12 is 1 with the bit unchanged, so
    // 0x92 goes to 0x81.
    const Case cases[] = {
        {{0x98, 0x12, 0x31, 0x23, 0x59, 0x59}, false, "99-01-01 00:00:00"},
        {{0x88, 0x02, 0x28, 0x23, 0x59, 0x59}, false, "88-02-29 00:00:00"},
        {{0x89, 0x02, 0x28, 0x23, 0x59, 0x59}, false, "89-03-01 00:00:00"},
        {{0x89, 0x04, 0x30, 0x23, 0x59, 0x59}, false, "89-05-01 00:00:00"},
        {{0x89, 0x04, 0x30, 0x09, 0x59, 0x59}, false, "89-04-30 10:00:00"},
        {{0x89, 0x04, 0x29, 0x91, 0x59, 0x59}, true, "89-04-30 12:00:00"},  // 11 PM, then 12 AM
        {{0x89, 0x04, 0x29, 0x12, 0x59, 0x59}, true, "89-04-29 01:00:00"},  // 12 AM, then 1 AM
        {{0x89, 0x04, 0x29, 0x11, 0x59, 0x59}, true, "89-04-29 92:00:00"},  // 11 AM, then 12 PM
        {{0x89, 0x04, 0x29, 0x92, 0x59, 0x59}, true, "89-04-29 81:00:00"},  // 12 PM, then 1 PM
    };
    for (const Case& c : cases) {
        set(CTRL, c.h12 ? MODE_12H : 0);
        // The mode must be set first: in 24-hour form an hour such as 0x91 would be clamped to
        // 0x23.
        setTime(c.from);
        second();
        EXPECT_EQ(time(), c.to);
    }
    EXPECT_EQ(reg(WEEK), 0u) << "the weekday is not advanced";
}

TEST_F(OmapRtc, AlarmRaisesALevelUntilItsFlagIsCleared)
{
    // Second-level interrupts are numbered from 32, so 32 is subtracted both for the register and
    // for the bit.
    r.wr(IC2 + IC_ILR0 + 4 * (OMAP_I_RTC_ALM - 32), 0x02);  // level-sensitive, to see the level
    const uint32_t bit = 1u << (OMAP_I_RTC_ALM - 32);
    // One second after the reset time of 08:01:01, so the first step below matches.
    setTime({0x88, 0x03, 0x28, 0x08, 0x01, 0x02}, ALARM);
    set(INTR, 0x08);
    second();
    EXPECT_EQ(reg(STATUS) & 0x40, 0x40u);
    EXPECT_EQ(r.itr2() & bit, bit);
    // The clock moves on to 08:01:03, past the match, and the flag must hold regardless.
    second();
    set(STATUS, 0x80);
    EXPECT_EQ(r.itr2() & bit, bit) << "still raised: only the power-up bit was cleared";
    set(STATUS, 0x40);
    EXPECT_EQ(reg(STATUS), 0u);
    EXPECT_EQ(r.itr2() & bit, 0u);
}

TEST_F(OmapRtc, TimerInterruptPeriods)
{
    struct Case {
        Clock from;
        bool h12;
        uint8_t period;
        unsigned seconds, pulses;
    };
    // Periods 0 to 3 are second, minute, hour and day. From 23:58:58, 64 seconds cross 23:59:00 at
    // step 2 and 00:00:00 at step 62, which makes two minute pulses.
    const Case cases[] = {
        {{0x89, 0x01, 0x01, 0x23, 0x59, 0x58}, false, 0, 3, 3},
        {{0x89, 0x01, 0x01, 0x23, 0x58, 0x58}, false, 1, 64, 2},
        {{0x89, 0x01, 0x01, 0x22, 0x59, 0x59}, false, 2, 3601, 2},
        {{0x89, 0x01, 0x01, 0x23, 0x59, 0x59}, false, 3, 3601, 1},
        {{0x89, 0x01, 0x01, 0x91, 0x59, 0x59}, true, 3, 3601, 1},  // 11 PM in 12-hour form
        {{0x89, 0x01, 0x01, 0x11, 0x59, 0x59}, true, 3, 3601, 0},  // noon is not midnight
    };
    const uint32_t bit = 1u << (OMAP_I_RTC_TICK - 32);
    for (const Case& c : cases) {
        set(CTRL, c.h12 ? MODE_12H : 0);
        setTime(c.from);
        set(INTR, 0x04 | c.period);
        unsigned n = 0;
        for (unsigned i = 0; i < c.seconds; i++) {
            // Pending bits are wiped before each step, so a pulse is counted once and not again in
            // later seconds.
            r.wr(IC2 + IC_ITR, 0);
            second();
            n += (r.itr2() & bit) != 0;
        }
        EXPECT_EQ(n, c.pulses) << "period " << int(c.period) << " from hour " << std::hex << int(c.from.hr);
    }
    set(INTR, 0xFF);
    EXPECT_EQ(reg(INTR), 0x0Fu);
}

TEST_F(OmapRtc, AccessesOutsideTheMapAndSizes)
{
    uint32_t v = 0;
    EXPECT_EQ(r.rd(RTC + HOUR), 0x08u) << "4-byte reads are served too";
    // 0x38 is where a weekday would fall in the alarm's layout; the alarm has none.
    for (uint32_t off : {0x1Cu, 0x38u, 0x3Cu, 0x54u})
        EXPECT_FALSE(r.tryAccess(RTC + off, 1, false, &v)) << off;
    const std::string err = stderrOf([&] { EXPECT_FALSE(r.tryAccess(RTC + SEC, 2, true, &v)); });
    EXPECT_EQ(err, "omapRtcPrvMemAccessF: Unexpected write of 2 bytes to 0xfffb4800\n");
}

// A function of its own, because the commas of the braced list would split the arguments of the
// EXPECT_DEATH macro.
void lastSecondOf99()
{
    OmapRig r;
    const std::pair<uint32_t, uint32_t> fields[] = {{YEAR, 0x99}, {MONTH, 0x12}, {DAY, 0x31},
                                                    {HOUR, 0x23}, {MIN, 0x59},   {SEC, 0x59}};
    for (auto [off, v] : fields)
        r.wr(RTC + off, v, 1);
    omapRtcPeriodic(r.soc->rtc);
}

TEST(OmapRtcDeathTest, TheYearPassing99StopsTheEmulation)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_DEATH(lastSecondOf99(), "^year overflows$");
}

}  // namespace
