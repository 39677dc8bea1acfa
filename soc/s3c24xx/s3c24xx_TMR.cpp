// S3C24xx PWM timers. Prescaler 0 feeds timers 0 and 1, prescaler 1 timers 2
// to 4; each timer then divides by its MUX field. A timer step applies a
// pending manual update, counts a started timer down and, at 0, reloads it
// (auto-reload) or stops it, and raises its interrupt. A manual update
// written to TCON thus takes effect at the timer's next step. No output pin
// is driven: compare values, inverters and dead zones are stored only, and
// DMA requests from a timer are not modelled.
#include "s3c24xx_TMR.h"

#include "s3c24xx_IC.h"
#include "s3c24xx_Steps.h"
#include "util.h"


namespace reg {
constexpr uint32_t TCFG0 = 0x00;
constexpr uint32_t TCFG1 = 0x04;
constexpr uint32_t TCON = 0x08;
constexpr uint32_t TCNTB0 = 0x0C;  // TCNTBn, TCMPBn, TCNTOn of timers 0-3, 12 bytes a timer
constexpr uint32_t TIMER_STRIDE = 0x0C;
constexpr uint32_t TCNTB4 = 0x3C;
constexpr uint32_t TCNTO4 = 0x40;
}  // namespace reg

enum : unsigned { TMR_TCNTB, TMR_TCMPB, TMR_TCNTO };

static constexpr unsigned NUM_TIMERS = 5;
static constexpr uint32_t TCFG1_MASK = 0xFFFFFF;
static constexpr unsigned TCFG1_DMA_SHIFT = 20;
static constexpr uint32_t TCON_MASK = 0x7FFF1F;

// TCON bits of each timer.
struct TconBits {
    uint32_t start, manualUpdate, autoReload;
};

static constexpr TconBits kTcon[NUM_TIMERS] = {
    {1u << 0, 1u << 1, 1u << 3},    {1u << 8, 1u << 9, 1u << 11},  {1u << 12, 1u << 13, 1u << 15},
    {1u << 16, 1u << 17, 1u << 19}, {1u << 20, 1u << 21, 1u << 22},
};

struct TimerUnit {
    uint16_t reloadVal;   // TCNTBn
    uint16_t curVal;      // TCNTOn
    uint16_t compareVal;  // TCMPBn
    uint32_t psc;         // the divider's count
};

// Brought up to date lazily (s3c24xx_Steps.h): `synced` is the turn of the
// last step applied, `nextEvent` the turn of the next expiry of a started
// timer.
struct S3C24xxTimers {
    SocDma* dma;
    SocIc* ic;
    const SocClock* clock;
    uint32_t synced, nextEvent;
    uint32_t tcfg1;
    uint32_t tcon;
    uint8_t dzl;
    uint32_t psc01, psc234;
    uint32_t cnt01, cnt234;
    TimerUnit unit[NUM_TIMERS];
};

// The divider passes one prescaler tick in limit + 1, limit being 2 << MUX
// kept to 8 bits: 3, 5, 9 ... 129 ticks for MUX 0-6, and every tick from MUX 7
// on, where the limit is 0.
static uint32_t s3c24xxTimersPrvDividerLimit(const S3C24xxTimers* tmr, unsigned n)
{
    return uint8_t(2u << (tmr->tcfg1 >> (4 * n) & 0xF));
}

static void s3c24xxTimersPrvExpire(S3C24xxTimers* tmr, unsigned n)
{
    if ((tmr->tcfg1 >> TCFG1_DMA_SHIFT & 0xF) == n + 1)
        emuStop("dma not yet implemented for timers\n");
    socIcInt(tmr->ic, uint8_t(S3C24XX_I_TIMER0 + n), true);
}

// `ticks` (at least one) timer steps: the first applies a pending manual
// update; a started timer counts down and, at 0, reloads (auto-reload) or
// stops, and raises its interrupt.
static void s3c24xxTimersPrvTimerTicks(S3C24xxTimers* tmr, unsigned n, uint64_t ticks)
{
    TimerUnit& t = tmr->unit[n];
    const TconBits& b = kTcon[n];
    if (tmr->tcon & b.manualUpdate) {
        t.curVal = t.reloadVal;
        tmr->tcon &= ~b.manualUpdate;
    }
    if (!(tmr->tcon & b.start))
        return;
    if (ticks <= t.curVal) {
        t.curVal = uint16_t(t.curVal - ticks);
        return;
    }
    ticks -= t.curVal + 1u;
    if (!(tmr->tcon & b.autoReload)) {
        t.curVal = 0;
        tmr->tcon &= ~b.start;
        return s3c24xxTimersPrvExpire(tmr, n);
    }
    s3c24xxTimersPrvExpire(tmr, n);
    // Reloaded: an expiry every reload + 1 ticks after that.
    const uint64_t period = t.reloadVal + 1u;
    if (ticks >= period)
        s3c24xxTimersPrvExpire(tmr, n);
    t.curVal = uint16_t(t.reloadVal - ticks % period);
}

// `steps` unit steps. A prescaler ticks once every value + 1 steps and feeds
// its timers' dividers.
static void s3c24xxTimersPrvAdvance(S3C24xxTimers* tmr, uint64_t steps)
{
    const uint64_t ticks01 = s3c24xxDividerFeed(&tmr->cnt01, tmr->psc01, steps);
    const uint64_t ticks234 = s3c24xxDividerFeed(&tmr->cnt234, tmr->psc234, steps);
    for (unsigned n = 0; n < NUM_TIMERS; n++) {
        const uint64_t prescaled = n < 2 ? ticks01 : ticks234;
        if (!prescaled)
            continue;
        const uint64_t ticks = s3c24xxDividerFeed(&tmr->unit[n].psc, s3c24xxTimersPrvDividerLimit(tmr, n), prescaled);
        if (ticks)
            s3c24xxTimersPrvTimerTicks(tmr, n, ticks);
    }
}

static void s3c24xxTimersPrvSync(S3C24xxTimers* tmr)
{
    const uint32_t steps = s3c24xxStepsDue(tmr->clock, &tmr->synced, S3C24XX_WDT_TIMERS_STEP_TURNS);
    if (steps)
        s3c24xxTimersPrvAdvance(tmr, steps);
}

// The next expiry of any started timer: its timer step (after a pending
// manual update, the reload value counts), its prescaler tick, its unit step.
static void s3c24xxTimersPrvSchedule(S3C24xxTimers* tmr)
{
    uint64_t soonest = UINT64_MAX;
    for (unsigned n = 0; n < NUM_TIMERS; n++) {
        const TimerUnit& t = tmr->unit[n];
        const TconBits& b = kTcon[n];
        if (!(tmr->tcon & b.start))
            continue;
        const uint64_t ticks = (tmr->tcon & b.manualUpdate ? t.reloadVal : t.curVal) + 1u;
        const uint64_t prescaled = s3c24xxDividerInputsFor(t.psc, s3c24xxTimersPrvDividerLimit(tmr, n), ticks);
        const uint64_t steps = n < 2 ? s3c24xxDividerInputsFor(tmr->cnt01, tmr->psc01, prescaled)
                                     : s3c24xxDividerInputsFor(tmr->cnt234, tmr->psc234, prescaled);
        if (steps < soonest)
            soonest = steps;
    }
    tmr->nextEvent = soonest == UINT64_MAX ? s3c24xxNoEvent(tmr->clock)
                                           : s3c24xxEventAfterSteps(tmr->clock, tmr->synced,
                                                                    S3C24XX_WDT_TIMERS_STEP_TURNS, soonest);
}

void s3c24xxTimersPeriodic(S3C24xxTimers* tmr)
{
    s3c24xxTimersPrvSync(tmr);
    s3c24xxTimersPrvAdvance(tmr, 1);
    s3c24xxTimersPrvSchedule(tmr);
}

void s3c24xxTimersUpdate(S3C24xxTimers* tmr)
{
    s3c24xxTimersPrvSync(tmr);
    s3c24xxTimersPrvSchedule(tmr);
}

uint32_t s3c24xxTimersNextEvent(const S3C24xxTimers* tmr)
{
    return tmr->nextEvent;
}

// Timer n and which of its three registers sits at `off`; TCNTB4 and TCNTO4
// break the pattern (timer 4 has no compare register). False for none.
static bool s3c24xxTimersPrvTimerReg(uint32_t off, unsigned* n, unsigned* which)
{
    if (off == reg::TCNTB4 || off == reg::TCNTO4) {
        *n = 4;
        *which = off == reg::TCNTB4 ? TMR_TCNTB : TMR_TCNTO;
        return true;
    }
    if (off < reg::TCNTB0 || off >= reg::TCNTB4)
        return false;
    *n = (off - reg::TCNTB0) / reg::TIMER_STRIDE;
    *which = (off - reg::TCNTB0) % reg::TIMER_STRIDE / 4;
    return true;
}

static bool s3c24xxTimersPrvRegRead(const S3C24xxTimers* tmr, uint32_t off, uint32_t* v)
{
    unsigned n, which;
    if (s3c24xxTimersPrvTimerReg(off, &n, &which)) {
        const TimerUnit& t = tmr->unit[n];
        *v = which == TMR_TCNTB ? t.reloadVal : which == TMR_TCMPB ? t.compareVal : t.curVal;
        return true;
    }
    switch (off) {
    case reg::TCFG0: *v = uint32_t(tmr->dzl) << 16 | tmr->psc234 << 8 | tmr->psc01; return true;
    case reg::TCFG1: *v = tmr->tcfg1; return true;
    case reg::TCON: *v = tmr->tcon; return true;
    default: return false;
    }
}

static bool s3c24xxTimersPrvRegWrite(S3C24xxTimers* tmr, uint32_t off, uint32_t v)
{
    unsigned n, which;
    if (s3c24xxTimersPrvTimerReg(off, &n, &which)) {
        TimerUnit& t = tmr->unit[n];
        switch (which) {
        case TMR_TCNTB: t.reloadVal = uint16_t(v); return true;
        case TMR_TCMPB: t.compareVal = uint16_t(v); return true;
        default: return false;  // TCNTOn is read-only
        }
    }
    switch (off) {
    case reg::TCFG0:
        tmr->psc01 = uint8_t(v);
        tmr->psc234 = uint8_t(v >> 8);
        tmr->dzl = uint8_t(v >> 16);
        return true;
    case reg::TCFG1: tmr->tcfg1 = v & TCFG1_MASK; return true;
    case reg::TCON: tmr->tcon = v & TCON_MASK; return true;
    default: return false;
    }
}

static bool s3c24xxTimersPrvWrite(S3C24xxTimers* tmr, uint32_t off, uint32_t v)
{
    if (!s3c24xxTimersPrvRegWrite(tmr, off, v))
        return false;
    s3c24xxTimersPrvSchedule(tmr);
    return true;
}

// Every access sees the timers as they are at its turn; a write may start,
// stop or move an expiry.
static bool s3c24xxTimersPrvClockMgrMemAccessF(void* userData, uint32_t pa, uint_fast8_t size, bool write, void* buf)
{
    S3C24xxTimers* tmr = static_cast<S3C24xxTimers*>(userData);
    s3c24xxTimersPrvSync(tmr);
    return unitWordAccess("s3c24xxTimersPrvClockMgrMemAccessF", tmr, S3C24XX_TMR_BASE, pa, size, write, buf,
                          s3c24xxTimersPrvRegRead, s3c24xxTimersPrvWrite);
}

S3C24xxTimers* s3c24xxTimersInit(ArmMem* physMem, SocIc* ic, SocDma* dma, const SocClock* clock)
{
    S3C24xxTimers* tmr = unitAlloc<S3C24xxTimers>("cannot alloc Timers unit");
    tmr->dma = dma;
    tmr->ic = ic;
    tmr->clock = clock;
    tmr->synced = socClockNow(clock) & ~(S3C24XX_WDT_TIMERS_STEP_TURNS - 1);
    tmr->nextEvent = s3c24xxNoEvent(clock);
    unitRegionAdd(physMem, S3C24XX_TMR_BASE, S3C24XX_TMR_SIZE, s3c24xxTimersPrvClockMgrMemAccessF, tmr,
                  "cannot add Timers to MEM\n");
    return tmr;
}
