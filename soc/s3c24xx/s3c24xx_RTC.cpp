// S3C24xx RTC. Every run starts at 00:00:00 on date 19, month 9, year 20,
// day of week 6; nothing comes from the host clock. The tick interrupt comes
// every TICNT count + 1 steps; the alarm compares the enabled fields at every
// step, so a matching second raises it at each of its 128 steps. RTCCON and
// RTCRST are stored only: the BCD registers are writable whatever RTCCON
// holds.
#include "s3c24xx_RTC.h"

#include "s3c24xx_IC.h"
#include "s3c24xx_Steps.h"
#include "util.h"

#include <cstring>
#include <iterator>

namespace reg {
constexpr uint32_t RTCCON = 0x40;
constexpr uint32_t TICNT = 0x44;
constexpr uint32_t RTCALM = 0x50;
constexpr uint32_t ALMSEC = 0x54;
constexpr uint32_t ALMMIN = 0x58;
constexpr uint32_t ALMHOUR = 0x5C;
constexpr uint32_t ALMDATE = 0x60;
constexpr uint32_t ALMMON = 0x64;
constexpr uint32_t ALMYEAR = 0x68;
constexpr uint32_t RTCRST = 0x6C;
constexpr uint32_t BCDSEC = 0x70;
constexpr uint32_t BCDMIN = 0x74;
constexpr uint32_t BCDHOUR = 0x78;
constexpr uint32_t BCDDATE = 0x7C;
constexpr uint32_t BCDDAY = 0x80;
constexpr uint32_t BCDMON = 0x84;
constexpr uint32_t BCDYEAR = 0x88;
}  // namespace reg

static constexpr uint8_t TICNT_EN = 0x80;
static constexpr uint8_t TICNT_COUNT = 0x7F;
static constexpr uint8_t RTCALM_GLOBAL = 0x40;
static constexpr uint8_t STEPS_PER_SECOND = 128;

// Brought up to date lazily (s3c24xx_Steps.h): `synced` is the turn of the
// last step applied, `nextEvent` the turn of the next tick or of the next
// step that may match the alarm.
struct S3C24xxRtc {
    SocIc* ic;
    const SocClock* clock;
    uint32_t synced, nextEvent;
    uint8_t rtccon, ticnt, rtcalm, almsec, almmin, almhour, almdate, almmon, almyear, rtcrst;
    uint8_t bcdsec, bcdmin, bcdhour, bcddate, bcdday, bcdmon, bcdyear;
    uint8_t ticntCounter;  // steps left until the next tick
    uint8_t rtcCnt;        // steps into the current second
};

// A register: where it is stored and which bits a write keeps.
struct RtcReg {
    uint32_t off;
    uint8_t S3C24xxRtc::*field;
    uint8_t mask;
};

static constexpr RtcReg kRegs[] = {
    {reg::RTCCON, &S3C24xxRtc::rtccon, 0x0F},   {reg::TICNT, &S3C24xxRtc::ticnt, 0xFF},
    {reg::RTCALM, &S3C24xxRtc::rtcalm, 0x7F},   {reg::ALMSEC, &S3C24xxRtc::almsec, 0x7F},
    {reg::ALMMIN, &S3C24xxRtc::almmin, 0x7F},   {reg::ALMHOUR, &S3C24xxRtc::almhour, 0x3F},
    {reg::ALMDATE, &S3C24xxRtc::almdate, 0x3F}, {reg::ALMMON, &S3C24xxRtc::almmon, 0x1F},
    {reg::ALMYEAR, &S3C24xxRtc::almyear, 0xFF}, {reg::RTCRST, &S3C24xxRtc::rtcrst, 0x0F},
    {reg::BCDSEC, &S3C24xxRtc::bcdsec, 0x7F},   {reg::BCDMIN, &S3C24xxRtc::bcdmin, 0x7F},
    {reg::BCDHOUR, &S3C24xxRtc::bcdhour, 0x3F}, {reg::BCDDATE, &S3C24xxRtc::bcddate, 0x3F},
    {reg::BCDDAY, &S3C24xxRtc::bcdday, 0x07},   {reg::BCDMON, &S3C24xxRtc::bcdmon, 0x1F},
    {reg::BCDYEAR, &S3C24xxRtc::bcdyear, 0xFF},
};

// The alarm fields in RTCALM's enable bits 0-5, each with its counter.
struct AlarmField {
    uint8_t S3C24xxRtc::*alarm;
    uint8_t S3C24xxRtc::*time;
};

static constexpr AlarmField kAlarm[] = {
    {&S3C24xxRtc::almsec, &S3C24xxRtc::bcdsec},   {&S3C24xxRtc::almmin, &S3C24xxRtc::bcdmin},
    {&S3C24xxRtc::almhour, &S3C24xxRtc::bcdhour}, {&S3C24xxRtc::almdate, &S3C24xxRtc::bcddate},
    {&S3C24xxRtc::almmon, &S3C24xxRtc::bcdmon},   {&S3C24xxRtc::almyear, &S3C24xxRtc::bcdyear},
};

static unsigned s3c24xxRtcPrvFromBcd(uint8_t v)
{
    return 10 * (v >> 4) + (v & 0xF);
}

// Steps a BCD register from `first` up to `wrap`; true when it wrapped.
static bool s3c24xxRtcPrvBcdIncrement(uint8_t* v, unsigned first, unsigned wrap)
{
    const unsigned n = s3c24xxRtcPrvFromBcd(*v);
    if (n == wrap) {
        *v = uint8_t(first / 10 * 16 + first % 10);
        return true;
    }
    *v = uint8_t((n + 1) / 10 * 16 + (n + 1) % 10);
    return false;
}

// A month outside 1-12, which the guest can write, counts 31 days.
static unsigned s3c24xxRtcPrvNumCurMonthDays(const S3C24xxRtc* rtc)
{
    switch (s3c24xxRtcPrvFromBcd(rtc->bcdmon)) {
    case 4:
    case 6:
    case 9:
    case 11: return 30;
    case 2: return s3c24xxRtcPrvFromBcd(rtc->bcdyear) % 4 ? 28 : 29;
    default: return 31;
    }
}

static void s3c24xxRtcPrvSecond(S3C24xxRtc* rtc)
{
    if (!s3c24xxRtcPrvBcdIncrement(&rtc->bcdsec, 0, 59) || !s3c24xxRtcPrvBcdIncrement(&rtc->bcdmin, 0, 59) ||
        !s3c24xxRtcPrvBcdIncrement(&rtc->bcdhour, 0, 23))
        return;
    s3c24xxRtcPrvBcdIncrement(&rtc->bcdday, 1, 7);
    if (s3c24xxRtcPrvBcdIncrement(&rtc->bcddate, 1, s3c24xxRtcPrvNumCurMonthDays(rtc)) &&
        s3c24xxRtcPrvBcdIncrement(&rtc->bcdmon, 1, 12))
        s3c24xxRtcPrvBcdIncrement(&rtc->bcdyear, 0, 99);
}

static bool s3c24xxRtcPrvAlarmMatches(const S3C24xxRtc* rtc)
{
    if (!(rtc->rtcalm & RTCALM_GLOBAL))
        return false;
    for (unsigned i = 0; i < std::size(kAlarm); i++)
        if ((rtc->rtcalm >> i & 1) && rtc->*kAlarm[i].alarm != rtc->*kAlarm[i].time)
            return false;
    return true;
}

static void s3c24xxRtcPrvAlarmCheck(const S3C24xxRtc* rtc)
{
    if (s3c24xxRtcPrvAlarmMatches(rtc))
        socIcInt(rtc->ic, S3C24XX_I_RTC, true);
}

// `steps` RTC steps. Each counts the tick down (at 0 it interrupts and starts
// again from the count), counts the step into the second, and compares the
// alarm with the time it leaves; the time changes only at the step that ends
// a second, so the steps go in runs that stay inside one second.
static void s3c24xxRtcPrvAdvance(S3C24xxRtc* rtc, uint32_t steps)
{
    while (steps) {
        const uint32_t toSecond = STEPS_PER_SECOND - rtc->rtcCnt;
        const uint32_t run = steps < toSecond ? steps : toSecond;
        steps -= run;
        if (rtc->ticnt & TICNT_EN) {
            if (run <= rtc->ticntCounter) {
                rtc->ticntCounter = uint8_t(rtc->ticntCounter - run);
            } else {
                const uint32_t period = (rtc->ticnt & TICNT_COUNT) + 1u;
                rtc->ticntCounter = uint8_t((rtc->ticnt & TICNT_COUNT) - (run - rtc->ticntCounter - 1) % period);
                socIcInt(rtc->ic, S3C24XX_I_TICK, true);
            }
        }
        if (run < toSecond) {
            rtc->rtcCnt = uint8_t(rtc->rtcCnt + run);
            s3c24xxRtcPrvAlarmCheck(rtc);
            continue;
        }
        if (run > 1)
            s3c24xxRtcPrvAlarmCheck(rtc);
        rtc->rtcCnt = 0;
        s3c24xxRtcPrvSecond(rtc);
        s3c24xxRtcPrvAlarmCheck(rtc);
    }
}

static void s3c24xxRtcPrvSync(S3C24xxRtc* rtc)
{
    s3c24xxRtcPrvAdvance(rtc, s3c24xxStepsDue(rtc->clock, &rtc->synced, S3C24XX_ADC_RTC_STEP_TURNS));
}

// The next tick; with the alarm on, the next step while the time matches it
// and else the end of the second, where the time next changes.
static void s3c24xxRtcPrvSchedule(S3C24xxRtc* rtc)
{
    uint32_t steps = UINT32_MAX;
    if (rtc->ticnt & TICNT_EN)
        steps = rtc->ticntCounter + 1u;
    if (rtc->rtcalm & RTCALM_GLOBAL) {
        const uint32_t alarm = s3c24xxRtcPrvAlarmMatches(rtc) ? 1 : STEPS_PER_SECOND - rtc->rtcCnt;
        steps = alarm < steps ? alarm : steps;
    }
    rtc->nextEvent = steps == UINT32_MAX
                         ? s3c24xxNoEvent(rtc->clock)
                         : s3c24xxEventAfterSteps(rtc->clock, rtc->synced, S3C24XX_ADC_RTC_STEP_TURNS, steps);
}

void s3c24xxRtcPeriodic(S3C24xxRtc* rtc)
{
    s3c24xxRtcPrvSync(rtc);
    s3c24xxRtcPrvAdvance(rtc, 1);
    s3c24xxRtcPrvSchedule(rtc);
}

void s3c24xxRtcUpdate(S3C24xxRtc* rtc)
{
    s3c24xxRtcPrvSync(rtc);
    s3c24xxRtcPrvSchedule(rtc);
}

uint32_t s3c24xxRtcNextEvent(const S3C24xxRtc* rtc)
{
    return rtc->nextEvent;
}

static bool s3c24xxRtcPrvMemAccessF(void* userData, uint32_t pa, uint_fast8_t size, bool write, void* buf)
{
    S3C24xxRtc* rtc = static_cast<S3C24xxRtc*>(userData);
    if ((size != 4 && size != 1) || (pa & 3))
        return unitBadAccess("s3c24xxRtcPrvMemAccessF", write, size, pa);
    // Every access sees the RTC as it is at its turn; a write may move the
    // tick or the alarm.
    s3c24xxRtcPrvSync(rtc);
    const uint32_t off = pa - S3C24XX_RTC_BASE;
    for (const RtcReg& r : kRegs) {
        if (r.off != off)
            continue;
        if (write) {
            const uint8_t v = *static_cast<const uint8_t*>(buf);  // the low byte
            rtc->*r.field = v & r.mask;
            if (off == reg::TICNT)
                rtc->ticntCounter = v & TICNT_COUNT;
            s3c24xxRtcPrvSchedule(rtc);
        } else {
            const uint32_t v = rtc->*r.field;
            memcpy(buf, &v, size);
        }
        return true;
    }
    return false;
}

S3C24xxRtc* s3c24xxRtcInit(ArmMem* physMem, SocIc* ic, const SocClock* clock)
{
    S3C24xxRtc* rtc = unitAlloc<S3C24xxRtc>("cannot alloc RTC");
    rtc->ic = ic;
    rtc->clock = clock;
    rtc->synced = socClockNow(clock) & ~(S3C24XX_ADC_RTC_STEP_TURNS - 1);
    rtc->nextEvent = s3c24xxNoEvent(clock);
    rtc->bcddate = 0x19;
    rtc->bcdday = 0x06;
    rtc->bcdmon = 0x09;
    rtc->bcdyear = 0x20;
    unitRegionAdd(physMem, S3C24XX_RTC_BASE, S3C24XX_RTC_SIZE, s3c24xxRtcPrvMemAccessF, rtc, "cannot add RTC to MEM\n");
    return rtc;
}
