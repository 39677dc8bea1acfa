// S3C24xx ADC and touch-screen interface. A conversion started through
// ADCCON completes at the third ADC step after the start (steps in standby
// do not count); by ADCTSC it
// yields the stylus X, Y or both, or the analogue input that SEL_MUX picks.
// Pen transitions are reported with the touch sub-source once per
// transition, at the first position report that finds the controller
// waiting for that direction (UD_SEN).
#include "s3c24xx_ADC.h"

#include "s3c24xx_IC.h"
#include "s3c24xx_Steps.h"
#include "util.h"

#include <cstring>

namespace reg {
constexpr uint32_t ADCCON = 0x00;
constexpr uint32_t ADCTSC = 0x04;
constexpr uint32_t ADCDLY = 0x08;
constexpr uint32_t ADCDAT0 = 0x0C;
constexpr uint32_t ADCDAT1 = 0x10;
constexpr uint32_t ADCUPDN = 0x14;
}  // namespace reg

// ADCCON
static constexpr uint16_t ADCCON_ENABLE_START = 1u << 0;
static constexpr uint16_t ADCCON_STDBM = 1u << 2;
static constexpr unsigned ADCCON_SEL_MUX_SHIFT = 3;
static constexpr uint16_t ADCCON_ECFLG = 1u << 15;
static constexpr uint16_t ADCCON_STORED = 0x7FFE;
// ADCTSC
static constexpr uint16_t ADCTSC_XY_PST = 3;
static constexpr uint16_t ADCTSC_AUTO_PST = 1u << 2;
static constexpr uint16_t ADCTSC_UD_SEN = 1u << 8;
// ADCDATn
static constexpr uint16_t ADCDAT_UPDOWN = 1u << 15;  // pen up
static constexpr unsigned ADCDAT_MODE_SHIFT = 12;
static constexpr uint16_t ADCDAT_VALUE = 0x3FF;
// ADCUPDN
static constexpr uint8_t ADCUPDN_DOWN = 1u << 0;
static constexpr uint8_t ADCUPDN_UP = 1u << 1;

static constexpr uint8_t CONVERSION_STEPS = 3;
static constexpr unsigned NUM_AUX = 8;
static constexpr uint32_t FULL_SCALE_MV = 3300;
static constexpr uint32_t LEVELS = 1024;

enum : unsigned { XY_PST_NONE, XY_PST_X, XY_PST_Y, XY_PST_AUTO };

// Brought up to date lazily (s3c24xx_Steps.h): `synced` is the turn of the
// last step applied, `nextEvent` the turn the running conversion ends.
struct S3C24xxAdc {
    SocIc* ic;
    const SocClock* clock;
    uint32_t synced, nextEvent;
    uint16_t adccon;
    uint16_t adcdly;
    uint16_t adcdat[2];
    uint16_t adctsc;
    uint8_t adcupdn;
    uint8_t busy;         // steps left of the running conversion
    uint8_t datRdy : 2;   // results not read yet
    uint8_t penDown : 1;
    uint8_t sentPenDn : 1;
    uint16_t penX, penY;
    uint16_t aux[NUM_AUX];
};

static void s3c24xxAdcPrvResult(S3C24xxAdc* adc)
{
    const uint16_t base = uint16_t((adc->adctsc & 7) << ADCDAT_MODE_SHIFT);
    const unsigned xyPst = adc->adctsc & ADCTSC_XY_PST;
    const bool autoPst = adc->adctsc & ADCTSC_AUTO_PST;
    if (xyPst == XY_PST_X || ((xyPst == XY_PST_NONE || xyPst == XY_PST_AUTO) && autoPst)) {
        adc->adcdat[0] = base | (adc->penX & ADCDAT_VALUE);
        adc->datRdy |= 1;
    }
    if (xyPst == XY_PST_Y || ((xyPst == XY_PST_NONE || xyPst == XY_PST_AUTO) && autoPst)) {
        adc->adcdat[1] = base | (adc->penY & ADCDAT_VALUE);
        adc->datRdy |= 2;
    }
    if ((xyPst == XY_PST_NONE || xyPst == XY_PST_AUTO) && !autoPst) {
        adc->adcdat[0] = base | (adc->aux[adc->adccon >> ADCCON_SEL_MUX_SHIFT & 7] & ADCDAT_VALUE);
        adc->datRdy |= 1;
    }
    socIcInt(adc->ic, S3C24XX_I_ADC, true);
}

static void s3c24xxAdcPrvGo(S3C24xxAdc* adc)
{
    if (adc->busy)
        emuStop("adc already busy\n");
    adc->busy = CONVERSION_STEPS;
}

// `steps` (at least one) ADC steps out of standby: each notes the pen state
// the controller waits for in ADCUPDN and counts down the conversion, whose
// last step stores the result.
static void s3c24xxAdcPrvAdvance(S3C24xxAdc* adc, uint32_t steps)
{
    if (adc->adccon & ADCCON_STDBM)
        return;
    const bool waitingForUp = adc->adctsc & ADCTSC_UD_SEN;
    if (!waitingForUp && adc->penDown)
        adc->adcupdn |= ADCUPDN_DOWN;
    if (waitingForUp && !adc->penDown)
        adc->adcupdn |= ADCUPDN_UP;
    if (!adc->busy)
        return;
    if (steps < adc->busy) {
        adc->busy = uint8_t(adc->busy - steps);
        return;
    }
    adc->busy = 0;
    s3c24xxAdcPrvResult(adc);
}

static void s3c24xxAdcPrvSync(S3C24xxAdc* adc)
{
    const uint32_t steps = s3c24xxStepsDue(adc->clock, &adc->synced, S3C24XX_ADC_RTC_STEP_TURNS);
    if (steps)
        s3c24xxAdcPrvAdvance(adc, steps);
}

static void s3c24xxAdcPrvSchedule(S3C24xxAdc* adc)
{
    adc->nextEvent = adc->busy && !(adc->adccon & ADCCON_STDBM)
                         ? s3c24xxEventAfterSteps(adc->clock, adc->synced, S3C24XX_ADC_RTC_STEP_TURNS, adc->busy)
                         : s3c24xxNoEvent(adc->clock);
}

void s3c24xxAdcPeriodic(S3C24xxAdc* adc)
{
    s3c24xxAdcPrvSync(adc);
    s3c24xxAdcPrvAdvance(adc, 1);
    s3c24xxAdcPrvSchedule(adc);
}

void s3c24xxAdcUpdate(S3C24xxAdc* adc)
{
    s3c24xxAdcPrvSync(adc);
    s3c24xxAdcPrvSchedule(adc);
}

uint32_t s3c24xxAdcNextEvent(const S3C24xxAdc* adc)
{
    return adc->nextEvent;
}

void s3c24xxAdcSetPenPos(S3C24xxAdc* adc, int_fast16_t x, int_fast16_t y)
{
    s3c24xxAdcPrvSync(adc);
    adc->penX = uint16_t(x);
    adc->penY = uint16_t(y);
    adc->penDown = x >= 0 && y >= 0;
    const bool waitingForUp = adc->adctsc & ADCTSC_UD_SEN;
    if (adc->penDown != adc->sentPenDn && (adc->adctsc & ADCTSC_XY_PST) && waitingForUp == adc->sentPenDn) {
        socIcInt(adc->ic, S3C24XX_I_TC, true);
        adc->sentPenDn = adc->penDown;
    }
}

void s3c24xxAdcSetAuxAdc(S3C24xxAdc* adc, uint_fast8_t idx, uint16_t mV)
{
    if (idx >= NUM_AUX)
        emuStop("adc has no input %u\n", (unsigned)idx);
    s3c24xxAdcPrvSync(adc);
    adc->aux[idx] = uint16_t(uint32_t(mV) * LEVELS / FULL_SCALE_MV);
}

static uint16_t s3c24xxAdcPrvDatRead(S3C24xxAdc* adc, unsigned n)
{
    adc->datRdy &= ~(1u << n);
    return adc->adcdat[n] | (adc->penDown ? 0 : ADCDAT_UPDOWN);
}

static bool s3c24xxAdcPrvRegRead(S3C24xxAdc* adc, uint32_t off, uint32_t* v)
{
    switch (off) {
    case reg::ADCCON: *v = adc->adccon | (adc->datRdy ? ADCCON_ECFLG : 0); return true;
    case reg::ADCTSC: *v = adc->adctsc; return true;
    case reg::ADCDLY: *v = adc->adcdly; return true;
    case reg::ADCDAT0: *v = s3c24xxAdcPrvDatRead(adc, 0); return true;
    case reg::ADCDAT1: *v = s3c24xxAdcPrvDatRead(adc, 1); return true;
    case reg::ADCUPDN: *v = adc->adcupdn; return true;
    default: return false;
    }
}

static bool s3c24xxAdcPrvRegWrite(S3C24xxAdc* adc, uint32_t off, uint32_t v)
{
    switch (off) {
    case reg::ADCCON:
        adc->adccon = uint16_t(v & ADCCON_STORED);
        if (v & ADCCON_ENABLE_START)
            s3c24xxAdcPrvGo(adc);
        return true;
    case reg::ADCTSC: adc->adctsc = uint16_t(v & 0x1FF); return true;
    case reg::ADCDLY: adc->adcdly = uint16_t(v & 0xFF); return true;
    case reg::ADCUPDN: adc->adcupdn = uint8_t(v & (ADCUPDN_DOWN | ADCUPDN_UP)); return true;
    default: return false;  // the results are read-only
    }
}

static bool s3c24xxAdcPrvMemAccessF(void* userData, uint32_t pa, uint_fast8_t size, bool write, void* buf)
{
    S3C24xxAdc* adc = static_cast<S3C24xxAdc*>(userData);
    if ((size != 4 && size != 2) || (pa & 3))
        return unitBadAccess("s3c24xxAdcPrvMemAccessF", write, size, pa);
    // Every access sees the ADC as it is at its turn; a write may start a
    // conversion or put the ADC in or out of standby.
    s3c24xxAdcPrvSync(adc);
    const uint32_t off = pa - S3C24XX_ADC_BASE;
    uint32_t v = 0;
    if (write) {
        memcpy(&v, buf, size);
        if (!s3c24xxAdcPrvRegWrite(adc, off, v))
            return false;
        s3c24xxAdcPrvSchedule(adc);
        return true;
    }
    if (!s3c24xxAdcPrvRegRead(adc, off, &v))
        return false;
    memcpy(buf, &v, size);
    return true;
}

S3C24xxAdc* s3c24xxAdcInit(ArmMem* physMem, SocIc* ic, const SocClock* clock)
{
    S3C24xxAdc* adc = unitAlloc<S3C24xxAdc>("cannot alloc ADC");
    adc->ic = ic;
    adc->clock = clock;
    adc->synced = socClockNow(clock) & ~(S3C24XX_ADC_RTC_STEP_TURNS - 1);
    adc->nextEvent = s3c24xxNoEvent(clock);
    adc->adccon = 0x3FC4;
    adc->adcdly = 0x00FF;
    adc->adctsc = 0x58;
    unitRegionAdd(physMem, S3C24XX_ADC_BASE, S3C24XX_ADC_SIZE, s3c24xxAdcPrvMemAccessF, adc, "cannot add ADC to MEM\n");
    return adc;
}
