// S3C24xx RTC: BCD date and time counted in emulated time from a fixed start,
// with the periodic tick and the alarm interrupts.
#pragma once

#include "soc_IC.h"

#include <cstdint>

inline constexpr uint32_t S3C24XX_RTC_BASE = 0x57000000;
inline constexpr uint32_t S3C24XX_RTC_SIZE = 0x8C;

struct ArmMem;
struct S3C24xxRtc;

S3C24xxRtc* s3c24xxRtcInit(ArmMem* physMem, SocIc* ic);
// One step; the run loop calls it every 16 instructions, and 128 steps make
// a second.
void s3c24xxRtcPeriodic(S3C24xxRtc* rtc);
