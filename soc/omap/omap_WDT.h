// OMAP watchdog: a 16-bit down-counter that either resets the system on
// expiry (watchdog mode, the state at reset) or interrupts (timer mode).
#pragma once

#include "soc_IC.h"

#include <cstdint>

inline constexpr uint32_t OMAP_WDT_BASE = 0xFFFEC800;
inline constexpr uint32_t OMAP_WDT_SIZE = 12;

struct ArmMem;
struct OmapWdt;

OmapWdt* omapWdtInit(ArmMem* physMem, SocIc* ic);
// One tick; the run loop calls it every 4096 instructions.
void omapWdtPeriodic(OmapWdt* wdt);
