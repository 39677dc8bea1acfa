// OMAP 32 kHz timer: a 24-bit down-counter that interrupts on expiry.
#pragma once

#include "soc_IC.h"

#include <cstdint>

inline constexpr uint32_t OMAP_32kTMR_BASE = 0xFFFB9000;
inline constexpr uint32_t OMAP_32kTMR_SIZE = 0x10;

struct ArmMem;
struct Omap32kTmr;

Omap32kTmr* omap32kTmrInit(ArmMem* physMem, SocIc* ic);
// One tick; the run loop calls it every 4096 instructions.
void omap32kTmrPeriodic(Omap32kTmr* tmr);
