// PXA real-time clock: a seconds counter with a 1 Hz and an alarm interrupt.
#pragma once

#include "soc_IC.h"

#include <cstdint>

inline constexpr uint32_t PXA_RTC_BASE = 0x40900000;
inline constexpr uint32_t PXA_RTC_SIZE = 0x00001000;

struct ArmMem;
struct PxaRtc;

PxaRtc* pxaRtcInit(ArmMem* physMem, SocIc* ic);
// One emulated second; the run loop calls it every 2^24 instructions.
void pxaRtcUpdate(PxaRtc* rtc);
