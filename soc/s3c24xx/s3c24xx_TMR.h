// S3C24xx PWM timers: five 16-bit down-counters behind two prescalers and
// per-timer dividers, the guest's system tick.
#pragma once

#include "soc_DMA.h"
#include "soc_IC.h"

#include <cstdint>

inline constexpr uint32_t S3C24XX_TMR_BASE = 0x51000000;
inline constexpr uint32_t S3C24XX_TMR_SIZE = 0x44;

struct ArmMem;
struct S3C24xxTimers;
struct SocClock;

// `dma` is null: the family has no DMA controller. The timers step on every
// second turn of `clock`, brought up to date lazily (s3c24xx_Steps.h).
S3C24xxTimers* s3c24xxTimersInit(ArmMem* physMem, SocIc* ic, SocDma* dma, const SocClock* clock);
// Brings the timers up to the clock's current turn, raising the interrupts
// of the expiries due, and schedules the next one.
void s3c24xxTimersUpdate(S3C24xxTimers* tmr);
// The turn of the next expiry (or a far turn without one).
uint32_t s3c24xxTimersNextEvent(const S3C24xxTimers* tmr);
// Up to date, then one more step: the timers stepped directly.
void s3c24xxTimersPeriodic(S3C24xxTimers* tmr);
