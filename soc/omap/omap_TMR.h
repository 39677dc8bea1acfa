// OMAP MPU timers: three 32-bit down-counters with prescalers, ticked on
// every instruction.
#pragma once

#include "soc_IC.h"

#include <cstdint>

inline constexpr uint32_t OMAP_TMRS_BASE = 0xFFFEC500;
inline constexpr uint32_t OMAP_TMRS_INCREMENT = 0x100;
inline constexpr uint32_t OMAP_TMR_SIZE = 0x10;

struct ArmMem;
struct OmapMisc;
struct OmapTmr;

// `irqNo` negative: the timer has no interrupt.
OmapTmr* omapTmrInit(ArmMem* physMem, SocIc* ic, OmapMisc* misc, uint32_t base, int8_t irqNo);
// One tick; the run loop calls it on every turn. A stopped timer does nothing.
void omapTmrPeriodic(OmapTmr* tmr);
