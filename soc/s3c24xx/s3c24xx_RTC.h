// S3C24xx RTC: BCD date and time counted in emulated time from a fixed start,
// with the periodic tick and the alarm interrupts.
#pragma once

#include "soc_IC.h"

#include <cstdint>

inline constexpr uint32_t S3C24XX_RTC_BASE = 0x57000000;
inline constexpr uint32_t S3C24XX_RTC_SIZE = 0x8C;

struct ArmMem;
struct S3C24xxRtc;
struct SocClock;

// The RTC steps on every 16th turn of `clock`, brought up to date lazily
// (s3c24xx_Steps.h); 128 steps make a second.
S3C24xxRtc* s3c24xxRtcInit(ArmMem* physMem, SocIc* ic, const SocClock* clock);
// Brings the RTC up to the clock's current turn, raising the tick and alarm
// interrupts due, and schedules the next.
void s3c24xxRtcUpdate(S3C24xxRtc* rtc);
// The turn of the next tick or possible alarm (or a far turn without one).
uint32_t s3c24xxRtcNextEvent(const S3C24xxRtc* rtc);
// Up to date, then one more step: the RTC stepped directly.
void s3c24xxRtcPeriodic(S3C24xxRtc* rtc);
