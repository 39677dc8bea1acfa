// OMAP RTC. The clock starts at 08:01:01 on 28 March of year 88 at every run
// (the host clock is never read) and advances one second per periodic call.
// Written time and alarm fields are clamped into their ranges at once; the
// weekday is kept but never advanced. Setting or clearing the 12-hour mode
// bit converts the hours of both the time and the alarm; in 12-hour form
// bit 7 of the hour is PM.
//
// The alarm interrupt is a level held while the alarm flag and its enable are
// both set. The timer interrupt pulses once per second, minute, hour or day
// as the period field selects.
#include "omap_RTC.h"

#include "omap_Access.h"
#include "omap_IC.h"
#include "util.h"

#include <algorithm>

namespace reg {
constexpr uint32_t SECONDS = 0x00;  // the time, a field every 4 bytes
constexpr uint32_t YEARS = 0x14;
constexpr uint32_t WEEKS = 0x18;
constexpr uint32_t ALARM_SECONDS = 0x20;  // the alarm, likewise
constexpr uint32_t ALARM_YEARS = 0x34;
constexpr uint32_t RTC_CTRL = 0x40;
constexpr uint32_t RTC_STATUS = 0x44;
constexpr uint32_t RTC_INTERRUPTS = 0x48;
constexpr uint32_t RTC_COMP_LSB = 0x4C;
constexpr uint32_t RTC_COMP_MSB = 0x50;
}  // namespace reg

static constexpr uint8_t CTRL_MODE_12_24 = 1u << 3;
static constexpr uint8_t CTRL_MASK = 0x7F;
static constexpr uint8_t STATUS_ALARM = 1u << 6;
static constexpr uint8_t STATUS_POWER_UP = 1u << 7;
static constexpr uint8_t STATUS_W1C = STATUS_ALARM | STATUS_POWER_UP;
static constexpr uint8_t INTR_EVERY = 0x03;
static constexpr uint8_t INTR_IT_TIMER = 1u << 2;
static constexpr uint8_t INTR_IT_ALARM = 1u << 3;
static constexpr uint8_t INTR_MASK = 0x0F;
static constexpr uint8_t HOUR_PM = 0x80;
static constexpr unsigned NUM_FIELDS = 6;

enum : uint8_t { EVERY_SECOND, EVERY_MINUTE, EVERY_HOUR, EVERY_DAY };

struct Time {
    uint8_t sec, min, hr, day, month, yr;
    bool operator==(const Time&) const = default;
};

struct OmapRtc {
    Time now;
    uint8_t nowWeekday;
    Time alarm;
    uint8_t ctrl;
    uint8_t sta;
    uint8_t intr;
    uint8_t compL, compH;
    SocIc* ic;
};

static unsigned omapRtcPrvFromBcd(uint8_t v)
{
    return (v >> 4) * 10u + (v & 0x0F);
}

static uint8_t omapRtcPrvToBcd(unsigned v)
{
    return uint8_t((v / 10) << 4 | v % 10);
}

static uint8_t& omapRtcPrvField(Time& t, unsigned i)
{
    switch (i) {
    case 0: return t.sec;
    case 1: return t.min;
    case 2: return t.hr;
    case 3: return t.day;
    case 4: return t.month;
    default: return t.yr;
    }
}

// February has 29 days in every year divisible by 4, 00 included.
static unsigned omapRtcPrvDaysIn(const Time& t)
{
    static constexpr uint8_t kDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    const unsigned month = omapRtcPrvFromBcd(t.month);
    if (month == 2 && omapRtcPrvFromBcd(t.yr) % 4 == 0)
        return 29;
    return kDays[month - 1];
}

static bool omapRtcPrvIs12h(const OmapRtc* rtc)
{
    return rtc->ctrl & CTRL_MODE_12_24;
}

static unsigned omapRtcPrvHour24(uint8_t hr12)
{
    const unsigned h = omapRtcPrvFromBcd(hr12 & ~HOUR_PM);
    if (h == 12)
        return (hr12 & HOUR_PM) ? 12 : 0;
    return (hr12 & HOUR_PM) ? h + 12 : h;
}

static uint8_t omapRtcPrvHour12(unsigned h24)
{
    if (h24 == 0)
        return omapRtcPrvToBcd(12);
    if (h24 < 12)
        return omapRtcPrvToBcd(h24);
    return HOUR_PM | omapRtcPrvToBcd(h24 == 12 ? 12 : h24 - 12);
}

static void omapRtcPrvClamp(uint8_t& f, unsigned lo, unsigned hi)
{
    f = omapRtcPrvToBcd(std::clamp(omapRtcPrvFromBcd(f), lo, hi));
}

static void omapRtcPrvUpdateInts(OmapRtc* rtc, bool timerEvents)
{
    if (!(rtc->intr & INTR_IT_ALARM) || !(rtc->sta & STATUS_ALARM))
        socIcInt(rtc->ic, OMAP_I_RTC_ALM, false);
    if (!timerEvents || !(rtc->intr & INTR_IT_TIMER))
        return;
    const Time& t = rtc->now;
    const uint8_t midnight = omapRtcPrvIs12h(rtc) ? omapRtcPrvHour12(0) : 0;
    bool pulse;
    switch (rtc->intr & INTR_EVERY) {
    case EVERY_SECOND: pulse = true; break;
    case EVERY_MINUTE: pulse = !t.sec; break;
    case EVERY_HOUR: pulse = !t.sec && !t.min; break;
    default: pulse = !t.sec && !t.min && t.hr == midnight; break;
    }
    if (pulse)
        omapIcPulse(rtc->ic, OMAP_I_RTC_TICK);
}

// After a guest write: every field into its range, the day against the
// month and year of the same time.
static void omapRtcPrvNormalise(OmapRtc* rtc, Time& t)
{
    omapRtcPrvClamp(t.sec, 0, 59);
    omapRtcPrvClamp(t.min, 0, 59);
    if (omapRtcPrvIs12h(rtc)) {
        const uint8_t pm = t.hr & HOUR_PM;
        uint8_t h = t.hr & ~HOUR_PM;
        omapRtcPrvClamp(h, 1, 12);
        t.hr = h | pm;
    } else
        omapRtcPrvClamp(t.hr, 0, 23);
    omapRtcPrvClamp(t.yr, 0, 99);
    omapRtcPrvClamp(t.month, 1, 12);
    omapRtcPrvClamp(t.day, 1, omapRtcPrvDaysIn(t));
    rtc->nowWeekday %= 7;
    omapRtcPrvUpdateInts(rtc, false);
}

static void omapRtcPrvConvertHours(OmapRtc* rtc, bool to12h)
{
    for (Time* t : {&rtc->now, &rtc->alarm})
        t->hr = to12h ? omapRtcPrvHour12(omapRtcPrvFromBcd(t->hr)) : omapRtcPrvToBcd(omapRtcPrvHour24(t->hr));
}

static bool omapRtcPrvReg(OmapRtc* rtc, uint32_t off, bool write, uint32_t& v)
{
    switch (off) {
    case reg::SECONDS ... reg::YEARS: {
        uint8_t& f = omapRtcPrvField(rtc->now, off / 4);
        omapRegPlain(f, 0xFF, write, v);
        if (write)
            omapRtcPrvNormalise(rtc, rtc->now);
        return true;
    }
    case reg::WEEKS:
        omapRegPlain(rtc->nowWeekday, 0xFF, write, v);
        if (write)
            omapRtcPrvNormalise(rtc, rtc->now);
        return true;
    case reg::ALARM_SECONDS ... reg::ALARM_YEARS: {
        uint8_t& f = omapRtcPrvField(rtc->alarm, (off - reg::ALARM_SECONDS) / 4);
        omapRegPlain(f, 0xFF, write, v);
        if (write)
            omapRtcPrvNormalise(rtc, rtc->alarm);
        return true;
    }
    case reg::RTC_CTRL:
        if (write && ((v ^ rtc->ctrl) & CTRL_MODE_12_24))
            omapRtcPrvConvertHours(rtc, v & CTRL_MODE_12_24);
        omapRegPlain(rtc->ctrl, CTRL_MASK, write, v);
        return true;
    case reg::RTC_STATUS:
        if (!write) {
            v = rtc->sta;
            return true;
        }
        rtc->sta &= ~(v & STATUS_W1C);
        omapRtcPrvUpdateInts(rtc, false);
        return true;
    case reg::RTC_INTERRUPTS:
        omapRegPlain(rtc->intr, INTR_MASK, write, v);
        if (write)
            omapRtcPrvUpdateInts(rtc, false);
        return true;
    case reg::RTC_COMP_LSB: omapRegPlain(rtc->compL, 0xFF, write, v); return true;
    case reg::RTC_COMP_MSB: omapRegPlain(rtc->compH, 0xFF, write, v); return true;
    default: return false;
    }
}

static constexpr OmapRegBlock<OmapRtc> kBlock = {"omapRtcPrvMemAccessF", OMAP_ACCESS_1 | OMAP_ACCESS_4,
                                                 OMAP_RTC_SIZE - 1, omapRtcPrvReg};

OmapRtc* omapRtcInit(ArmMem* physMem, SocIc* ic)
{
    OmapRtc* rtc = unitAlloc<OmapRtc>("cannot alloc RTC");
    rtc->ic = ic;
    rtc->now = {.sec = 0x01, .min = 0x01, .hr = 0x08, .day = 0x28, .month = 0x03, .yr = 0x88};
    rtc->sta = STATUS_POWER_UP;
    unitRegionAdd(physMem, OMAP_RTC_BASE, OMAP_RTC_SIZE, omapRegBlockAccessF<OmapRtc, kBlock>, rtc,
                  "cannot add RTC to MEM\n");
    return rtc;
}

// Adds one to a BCD field; true when it passed `max` and wrapped to `first`.
static bool omapRtcPrvStep(uint8_t& f, unsigned first, unsigned max)
{
    const unsigned v = omapRtcPrvFromBcd(f) + 1;
    f = omapRtcPrvToBcd(v > max ? first : v);
    return v > max;
}

// The hour steps in 24-hour terms, so 11 PM is followed by 12 AM.
static bool omapRtcPrvStepHour(OmapRtc* rtc)
{
    Time& t = rtc->now;
    const bool h12 = omapRtcPrvIs12h(rtc);
    const unsigned h = (h12 ? omapRtcPrvHour24(t.hr) : omapRtcPrvFromBcd(t.hr)) + 1;
    const unsigned next = h > 23 ? 0 : h;
    t.hr = h12 ? omapRtcPrvHour12(next) : omapRtcPrvToBcd(next);
    return h > 23;
}

static void omapRtcPrvTick(OmapRtc* rtc)
{
    Time& t = rtc->now;
    if (!omapRtcPrvStep(t.sec, 0, 59) || !omapRtcPrvStep(t.min, 0, 59) || !omapRtcPrvStepHour(rtc) ||
        !omapRtcPrvStep(t.day, 1, omapRtcPrvDaysIn(t)) || !omapRtcPrvStep(t.month, 1, 12))
        return;
    if (omapRtcPrvStep(t.yr, 0, 99))
        emuStop("year overflows");
}

void omapRtcPeriodic(OmapRtc* rtc)
{
    omapRtcPrvTick(rtc);
    if (rtc->now == rtc->alarm) {
        rtc->sta |= STATUS_ALARM;
        if (rtc->intr & INTR_IT_ALARM)
            socIcInt(rtc->ic, OMAP_I_RTC_ALM, true);
    }
    omapRtcPrvUpdateInts(rtc, true);
}
