// OMAP MPU timers: three 32-bit down-counters with prescalers, ticked once
// a turn and brought up to date lazily from the run loop's clock.
#pragma once

#include "omap_Misc.h"
#include "socClock.h"
#include "soc_IC.h"

#include <cstdint>

inline constexpr uint32_t OMAP_TMRS_BASE = 0xFFFEC500;
inline constexpr uint32_t OMAP_TMRS_INCREMENT = 0x100;
inline constexpr uint32_t OMAP_TMR_SIZE = 0x10;

inline constexpr uint8_t OMAP_TMR_CNTL_ST = 1u << 0;
inline constexpr unsigned OMAP_TMR_CNTL_PTV_SHIFT = 2;
inline constexpr uint8_t OMAP_TMR_CNTL_PTV = 7u << OMAP_TMR_CNTL_PTV_SHIFT;
inline constexpr uint8_t OMAP_TMR_SLOW_CLOCK_DIVIDER = 8;

struct ArmMem;

// The record is open so that the run loop's look at the next event is
// inline. The count, the prescaler and the slow-clock divider hold what the
// ticks of every turn up to `syncTurn` made of them; the turns after it are
// counted in on the next access or event (omapTmrSync).
struct OmapTmr {
    const SocClock* clock;
    SocIc* ic;
    int8_t irqNo;
    bool atCpuSpeed;  // the rate CKCTL last set
    uint8_t prescaleCtr;
    uint8_t ctrl;
    uint8_t cpuCtr;
    uint32_t counter;
    uint32_t reloadVal;
    uint32_t syncTurn;
    // While the timer runs: the turn of its next expiry, or of a plain
    // bringing up to date when the expiry is further than the clock's
    // differences reach.
    uint32_t eventTurn;
};

// `irqNo` negative: the timer has no interrupt. The timer takes its rate
// from `misc`, which tells it of every change.
OmapTmr* omapTmrInit(ArmMem* physMem, SocIc* ic, OmapMisc* misc, const SocClock* clock, uint32_t base,
                     int8_t irqNo);
// Counts in the ticks of the turns up to the clock's current one: the
// expiry among them pulses the interrupt, and the next event is planned.
void omapTmrSync(OmapTmr* tmr);
// CKCTL's timer rate changes: the ticks before the change count at the old one.
void omapTmrSetRate(OmapTmr* tmr, bool atCpuSpeed);
// One tick on top of those the clock gives, for driving the timer by hand.
// Below the CPU's rate only every eighth tick reaches the prescaler.
void omapTmrPeriodic(OmapTmr* tmr);

// The run loop's part of a turn: whether the timer's event is due at `now`
// (then the loop calls omapTmrSync at the timers' place in the turn), and
// how many turns after `now` the next one is.
inline bool omapTmrEventDue(const OmapTmr* tmr, uint32_t now)
{
    return (tmr->ctrl & OMAP_TMR_CNTL_ST) && tmr->eventTurn == now;
}

inline uint32_t omapTmrTurnsToEvent(const OmapTmr* tmr, uint32_t now)
{
    return tmr->ctrl & OMAP_TMR_CNTL_ST ? tmr->eventTurn - now : UINT32_MAX;
}
