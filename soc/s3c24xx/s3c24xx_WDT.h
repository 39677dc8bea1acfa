// S3C24xx watchdog: a 16-bit down-counter behind a prescaler that resets the
// device (ends the emulation) or interrupts at 0.
#pragma once

#include "soc_IC.h"

#include <cstdint>

inline constexpr uint32_t S3C24XX_WDT_BASE = 0x53000000;
inline constexpr uint32_t S3C24XX_WDT_SIZE = 12;

struct ArmMem;
struct S3C24xxWdt;
struct SocClock;

// The watchdog steps on every second turn of `clock`, brought up to date
// lazily (s3c24xx_Steps.h).
S3C24xxWdt* s3c24xxWdtInit(ArmMem* physMem, SocIc* ic, uint_fast8_t socRev, const SocClock* clock);
// Brings the watchdog up to the clock's current turn, resetting or
// interrupting if it expires, and schedules its next expiry.
void s3c24xxWdtUpdate(S3C24xxWdt* wdt);
// The turn of the next reset or interrupt (or a far turn without one).
uint32_t s3c24xxWdtNextEvent(const S3C24xxWdt* wdt);
// Up to date, then one more step: the watchdog stepped directly.
void s3c24xxWdtPeriodic(S3C24xxWdt* wdt);
