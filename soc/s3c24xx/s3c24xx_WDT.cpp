// S3C24xx watchdog. It comes out of reset running in reset mode, as the chip
// does, so a guest that never touches it is stopped after a long but fixed
// time. The counter steps once every (prescaler + 1) x 16, 32, 64 or 128
// watchdog steps; at 0 it either resets the device, which here ends the
// emulation, or raises its interrupt and starts again from WTDAT.
#include "s3c24xx_WDT.h"

#include "s3c24xx_IC.h"
#include "s3c24xx_Steps.h"
#include "util.h"


namespace reg {
constexpr uint32_t WTCON = 0x00;
constexpr uint32_t WTDAT = 0x04;
constexpr uint32_t WTCNT = 0x08;
}  // namespace reg

static constexpr uint16_t WTCON_MASK = 0xFF3D;
static constexpr uint16_t WTCON_RESET_EN = 1u << 0;
static constexpr uint16_t WTCON_INT_EN = 1u << 2;
static constexpr unsigned WTCON_CLKSEL_SHIFT = 3;
static constexpr uint16_t WTCON_ENABLE = 1u << 5;
static constexpr unsigned WTCON_PRESCALER_SHIFT = 8;

// Brought up to date lazily (s3c24xx_Steps.h): `synced` is the turn of the
// last step applied, `nextEvent` the turn of the next reset or interrupt.
struct S3C24xxWdt {
    SocIc* ic;
    const SocClock* clock;
    uint32_t synced, nextEvent;
    uint16_t wtcon;
    uint16_t wtdat;
    uint16_t wtcnt;
    uint32_t prescalerLimit;  // watchdog steps per counter step
    uint32_t prescalerCounter;
    bool soc40;
};

static void s3c24xxWdtPrvRecalcPrescalerLimit(S3C24xxWdt* wdt)
{
    const unsigned prescaler = wdt->wtcon >> WTCON_PRESCALER_SHIFT;
    const unsigned clkSel = wdt->wtcon >> WTCON_CLKSEL_SHIFT & 3;
    wdt->prescalerLimit = (prescaler + 1) << (4 + clkSel);
}

static void s3c24xxWdtPrvExpire(S3C24xxWdt* wdt)
{
    if (wdt->wtcon & WTCON_RESET_EN)
        emuStop("WDT resets device\n");
    if (wdt->wtcon & WTCON_INT_EN)
        socIcInt(wdt->ic, wdt->soc40 ? S3C2440_I_WDT : S3C2410_I_WDT, true);
}

// `steps` watchdog steps: the prescaler passes one in prescalerLimit to the
// counter, which counts down and at 0 expires and starts again from WTDAT.
static void s3c24xxWdtPrvAdvance(S3C24xxWdt* wdt, uint64_t steps)
{
    if (!(wdt->wtcon & WTCON_ENABLE))
        return;
    uint64_t counts = s3c24xxDividerFeed(&wdt->prescalerCounter, wdt->prescalerLimit - 1, steps);
    if (counts <= wdt->wtcnt) {
        wdt->wtcnt = uint16_t(wdt->wtcnt - counts);
        return;
    }
    counts -= wdt->wtcnt + 1u;
    s3c24xxWdtPrvExpire(wdt);
    const uint64_t period = wdt->wtdat + 1u;
    if (counts >= period)
        s3c24xxWdtPrvExpire(wdt);
    wdt->wtcnt = uint16_t(wdt->wtdat - counts % period);
}

static void s3c24xxWdtPrvSync(S3C24xxWdt* wdt)
{
    const uint32_t steps = s3c24xxStepsDue(wdt->clock, &wdt->synced, S3C24XX_WDT_TIMERS_STEP_TURNS);
    if (steps)
        s3c24xxWdtPrvAdvance(wdt, steps);
}

// An enabled watchdog that resets or interrupts has its event at the step
// that takes the counter past 0.
static void s3c24xxWdtPrvSchedule(S3C24xxWdt* wdt)
{
    if (!(wdt->wtcon & WTCON_ENABLE) || !(wdt->wtcon & (WTCON_RESET_EN | WTCON_INT_EN))) {
        wdt->nextEvent = s3c24xxNoEvent(wdt->clock);
        return;
    }
    const uint64_t steps =
        s3c24xxDividerInputsFor(wdt->prescalerCounter, wdt->prescalerLimit - 1, wdt->wtcnt + 1u);
    wdt->nextEvent = s3c24xxEventAfterSteps(wdt->clock, wdt->synced, S3C24XX_WDT_TIMERS_STEP_TURNS, steps);
}

void s3c24xxWdtPeriodic(S3C24xxWdt* wdt)
{
    s3c24xxWdtPrvSync(wdt);
    s3c24xxWdtPrvAdvance(wdt, 1);
    s3c24xxWdtPrvSchedule(wdt);
}

void s3c24xxWdtUpdate(S3C24xxWdt* wdt)
{
    s3c24xxWdtPrvSync(wdt);
    s3c24xxWdtPrvSchedule(wdt);
}

uint32_t s3c24xxWdtNextEvent(const S3C24xxWdt* wdt)
{
    return wdt->nextEvent;
}

static bool s3c24xxWdtPrvRegRead(const S3C24xxWdt* wdt, uint32_t off, uint32_t* v)
{
    switch (off) {
    case reg::WTCON: *v = wdt->wtcon; return true;
    case reg::WTDAT: *v = wdt->wtdat; return true;
    case reg::WTCNT: *v = wdt->wtcnt; return true;
    default: return false;
    }
}

static bool s3c24xxWdtPrvRegWrite(S3C24xxWdt* wdt, uint32_t off, uint32_t v)
{
    switch (off) {
    case reg::WTCON:
        wdt->wtcon = uint16_t(v & WTCON_MASK);
        s3c24xxWdtPrvRecalcPrescalerLimit(wdt);
        return true;
    case reg::WTDAT: wdt->wtdat = wdt->wtcnt = uint16_t(v); return true;
    case reg::WTCNT: wdt->wtcnt = uint16_t(v); return true;
    default: return false;
    }
}

static bool s3c24xxWdtPrvWrite(S3C24xxWdt* wdt, uint32_t off, uint32_t v)
{
    if (!s3c24xxWdtPrvRegWrite(wdt, off, v))
        return false;
    s3c24xxWdtPrvSchedule(wdt);
    return true;
}

// Every access sees the watchdog as it is at its turn; a write may move its
// expiry.
static bool s3c24xxWdtPrvMemAccessF(void* userData, uint32_t pa, uint_fast8_t size, bool write, void* buf)
{
    S3C24xxWdt* wdt = static_cast<S3C24xxWdt*>(userData);
    s3c24xxWdtPrvSync(wdt);
    return unitWordAccess("s3c24xxWdtPrvMemAccessF", wdt, S3C24XX_WDT_BASE, pa, size, write, buf,
                          s3c24xxWdtPrvRegRead, s3c24xxWdtPrvWrite);
}

S3C24xxWdt* s3c24xxWdtInit(ArmMem* physMem, SocIc* ic, uint_fast8_t socRev, const SocClock* clock)
{
    S3C24xxWdt* wdt = unitAlloc<S3C24xxWdt>("cannot alloc WDT");
    wdt->ic = ic;
    wdt->clock = clock;
    wdt->synced = socClockNow(clock) & ~(S3C24XX_WDT_TIMERS_STEP_TURNS - 1);
    wdt->wtcon = 0x8021;  // prescaler 0x80, enabled, divide by 16, reset mode
    wdt->wtdat = 0x8000;
    wdt->wtcnt = 0x8000;
    wdt->soc40 = socRev == 1;
    s3c24xxWdtPrvRecalcPrescalerLimit(wdt);
    s3c24xxWdtPrvSchedule(wdt);
    unitRegionAdd(physMem, S3C24XX_WDT_BASE, S3C24XX_WDT_SIZE, s3c24xxWdtPrvMemAccessF, wdt,
                  "cannot add WDT to MEM\n");
    return wdt;
}
