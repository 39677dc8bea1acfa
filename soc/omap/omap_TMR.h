// OMAP MPU timers: three 32-bit down-counters with prescalers, ticked on
// every instruction.
#pragma once

#include "omap_Misc.h"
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

// The record is open so that the tick, which the run loop makes on every
// turn, is inline: a stopped timer costs one test, a running one a count.
struct OmapTmr {
    OmapMisc* misc;
    SocIc* ic;
    int8_t irqNo;
    uint8_t prescaleCtr;
    uint8_t ctrl;
    uint32_t counter;
    uint32_t reloadVal;
    uint8_t cpuCtr;
};

// `irqNo` negative: the timer has no interrupt.
OmapTmr* omapTmrInit(ArmMem* physMem, SocIc* ic, OmapMisc* misc, uint32_t base, int8_t irqNo);
// The end of a prescaler period: one step of the count, or the expiry.
void omapTmrCount(OmapTmr* tmr);

// One tick; the run loop calls it on every turn. Below the CPU's rate only
// every eighth tick reaches the prescaler. The prescaler count is taken wide:
// the largest period, 256, does not fit it.
inline void omapTmrPeriodic(OmapTmr* tmr)
{
    if (!(tmr->ctrl & OMAP_TMR_CNTL_ST))
        return;
    if (!omapMiscIsTimerAtCpuSpeed(tmr->misc) && ++tmr->cpuCtr < OMAP_TMR_SLOW_CLOCK_DIVIDER)
        return;
    tmr->cpuCtr = 0;
    const unsigned ticks = tmr->prescaleCtr + 1u;
    if (ticks < 2u << ((tmr->ctrl & OMAP_TMR_CNTL_PTV) >> OMAP_TMR_CNTL_PTV_SHIFT)) {
        tmr->prescaleCtr = uint8_t(ticks);
        return;
    }
    omapTmrCount(tmr);
}
