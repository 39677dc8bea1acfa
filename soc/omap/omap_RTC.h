// OMAP real-time clock: date and time in BCD, an alarm, and a periodic timer
// interrupt.
#pragma once

#include "soc_IC.h"

#include <cstdint>

inline constexpr uint32_t OMAP_RTC_BASE = 0xFFFB4800;
inline constexpr uint32_t OMAP_RTC_SIZE = 256;

struct ArmMem;
struct OmapRtc;

OmapRtc* omapRtcInit(ArmMem* physMem, SocIc* ic);
// One second; the run loop calls it every 2^20 instructions.
void omapRtcPeriodic(OmapRtc* rtc);
