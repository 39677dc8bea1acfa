// OMAP MPU timer. The count runs down from the load value, one step per
// prescaler period of 2 << PTV ticks; a tick is every turn while the MPU
// clock control runs the timers at the CPU's rate (CKCTL bit 12), else every
// eighth turn. The count loads when ST goes from 0 to 1, and on expiry
// reloads with AR set or stops the timer without; either way the interrupt
// pulses. A stopped timer keeps its count, which stays readable.
//
// Nothing of the timer shows between two accesses but its expiry, so rather
// than ticking it on every turn the timer counts the turns since it was last
// brought up to date, and the run loop brings it up to date at the turn of
// its next expiry, at the timers' place in that turn, as the tick of that
// turn would. The invariant: no expiry lies between `syncTurn` and the turn
// the clock shows, since `eventTurn` is planned anew on every change of the
// state and a guest write that moves it nearer cuts the CPU's stretch there.
#include "omap_TMR.h"

#include "omap_Access.h"
#include "omap_IC.h"
#include "omap_Misc.h"
#include "util.h"

#include <algorithm>
#include <cstdio>

namespace reg {
constexpr uint32_t CNTL_TIMER = 0x00;
constexpr uint32_t LOAD_TIM = 0x04;  // write-only
constexpr uint32_t READ_TIM = 0x08;  // read-only
}  // namespace reg

static constexpr uint8_t CNTL_AR = 1u << 1;
static constexpr uint8_t CNTL_MASK = 0x7F;
// The longest distance planned to an event: the clock's turns are compared
// as differences, which must stay well inside 32 bits.
static constexpr uint64_t MAX_EVENT_TURNS = 1u << 30;

// Prescaler periods (ticks that reach the prescaler) per step of the count.
static unsigned omapTmrPrvPeriod(const OmapTmr* tmr)
{
    return 2u << ((tmr->ctrl & OMAP_TMR_CNTL_PTV) >> OMAP_TMR_CNTL_PTV_SHIFT);
}

// Prescaler periods until the next step of the count; a prescaler count left
// at or above a period that PTV has since shortened steps at the next one.
static uint64_t omapTmrPrvPeriodsToStep(const OmapTmr* tmr)
{
    const unsigned period = omapTmrPrvPeriod(tmr);
    return tmr->prescaleCtr < period ? period - tmr->prescaleCtr : 1;
}

// Ticks of the running timer until its expiry, the step after the count
// reached 0: at least 1.
static uint64_t omapTmrPrvTicksToExpiry(const OmapTmr* tmr)
{
    const uint64_t periods = omapTmrPrvPeriodsToStep(tmr) + uint64_t(tmr->counter) * omapTmrPrvPeriod(tmr);
    return tmr->atCpuSpeed ? periods : periods * OMAP_TMR_SLOW_CLOCK_DIVIDER - tmr->cpuCtr;
}

// `ticks` ticks of the running timer that do not reach its expiry.
static void omapTmrPrvCount(OmapTmr* tmr, uint64_t ticks)
{
    uint64_t periods = ticks;
    if (!tmr->atCpuSpeed) {
        periods = (tmr->cpuCtr + ticks) / OMAP_TMR_SLOW_CLOCK_DIVIDER;
        tmr->cpuCtr = uint8_t((tmr->cpuCtr + ticks) % OMAP_TMR_SLOW_CLOCK_DIVIDER);
    } else if (ticks) {
        tmr->cpuCtr = 0;
    }
    const uint64_t toStep = omapTmrPrvPeriodsToStep(tmr);
    if (periods < toStep) {
        tmr->prescaleCtr = uint8_t(tmr->prescaleCtr + periods);
        return;
    }
    const unsigned period = omapTmrPrvPeriod(tmr);
    tmr->counter -= uint32_t(1 + (periods - toStep) / period);
    tmr->prescaleCtr = uint8_t((periods - toStep) % period);
}

// The tick that steps past 0 (the count has run down to it, the slow-clock
// divider and the prescaler have just wrapped).
static void omapTmrPrvExpire(OmapTmr* tmr)
{
    tmr->cpuCtr = 0;
    tmr->prescaleCtr = 0;
    tmr->counter = 0;
    if (tmr->ctrl & CNTL_AR)
        tmr->counter = tmr->reloadVal;
    else
        tmr->ctrl &= ~OMAP_TMR_CNTL_ST;
    if (tmr->irqNo >= 0)
        omapIcPulse(tmr->ic, uint8_t(tmr->irqNo));
}

// `ticks` ticks, exactly as that many single ticks would make them.
static void omapTmrPrvTicks(OmapTmr* tmr, uint64_t ticks)
{
    while (ticks && (tmr->ctrl & OMAP_TMR_CNTL_ST)) {
        const uint64_t toExpiry = omapTmrPrvTicksToExpiry(tmr);
        if (ticks < toExpiry) {
            omapTmrPrvCount(tmr, ticks);
            return;
        }
        omapTmrPrvExpire(tmr);
        ticks -= toExpiry;
    }
}

// The next event after `syncTurn`; a guest write inside a stretch that
// brings it nearer ends the stretch before it.
static void omapTmrPrvPlan(OmapTmr* tmr)
{
    if (!(tmr->ctrl & OMAP_TMR_CNTL_ST))
        return;
    const uint32_t turns = uint32_t(std::min(omapTmrPrvTicksToExpiry(tmr), MAX_EVENT_TURNS));
    tmr->eventTurn = tmr->syncTurn + turns;
    socClockEventIn(tmr->clock, turns);
}

void omapTmrSync(OmapTmr* tmr)
{
    const uint32_t now = socClockNow(tmr->clock);
    const uint32_t turns = now - tmr->syncTurn;
    tmr->syncTurn = now;
    if (!turns)
        return;
    omapTmrPrvTicks(tmr, turns);
    omapTmrPrvPlan(tmr);
}

void omapTmrSetRate(OmapTmr* tmr, bool atCpuSpeed)
{
    omapTmrSync(tmr);
    tmr->atCpuSpeed = atCpuSpeed;
    omapTmrPrvPlan(tmr);
}

void omapTmrPeriodic(OmapTmr* tmr)
{
    omapTmrSync(tmr);
    omapTmrPrvTicks(tmr, 1);
    omapTmrPrvPlan(tmr);
}

static bool omapTmrPrvReg(OmapTmr* tmr, uint32_t off, bool write, uint32_t& v)
{
    omapTmrSync(tmr);
    switch (off) {
    case reg::CNTL_TIMER:
        if (!write) {
            v = tmr->ctrl;
            return true;
        }
        if (!(tmr->ctrl & OMAP_TMR_CNTL_ST) && (v & OMAP_TMR_CNTL_ST))
            tmr->counter = tmr->reloadVal;
        tmr->ctrl = v & CNTL_MASK;
        omapTmrPrvPlan(tmr);
        return true;
    case reg::LOAD_TIM:
        if (write)
            tmr->reloadVal = v;
        return write;
    case reg::READ_TIM:
        if (!write)
            v = tmr->counter;
        return !write;
    default: return false;
    }
}

// The register is chosen by address bits 3:2.
static constexpr OmapRegBlock<OmapTmr> kBlock = {"omapTmrPrvMemAccessF", OMAP_ACCESS_4 | OMAP_ACCESS_ANY_ADDR,
                                                 (OMAP_TMR_SIZE - 1) & ~3u, omapTmrPrvReg};

OmapTmr* omapTmrInit(ArmMem* physMem, SocIc* ic, OmapMisc* misc, const SocClock* clock, uint32_t base,
                     int8_t irqNo)
{
    char msg[48];
    snprintf(msg, sizeof msg, "cannot alloc TMR@0x%08x", (unsigned)base);
    OmapTmr* tmr = unitAlloc<OmapTmr>(msg);
    tmr->clock = clock;
    tmr->ic = ic;
    tmr->irqNo = irqNo;
    tmr->atCpuSpeed = omapMiscIsTimerAtCpuSpeed(misc);
    tmr->syncTurn = socClockNow(clock);
    omapMiscAddTimer(misc, tmr);
    snprintf(msg, sizeof msg, "cannot add TMR@0x%08x to MEM\n", (unsigned)base);
    unitRegionAdd(physMem, base, OMAP_TMR_SIZE, omapRegBlockAccessF<OmapTmr, kBlock>, tmr, msg);
    return tmr;
}
