// S3C24xx watchdog: a 16-bit down-counter behind a prescaler that resets the
// device (ends the emulation) or interrupts at 0.
#pragma once

#include "soc_IC.h"

#include <cstdint>

inline constexpr uint32_t S3C24XX_WDT_BASE = 0x53000000;
inline constexpr uint32_t S3C24XX_WDT_SIZE = 12;

struct ArmMem;
struct S3C24xxWdt;

S3C24xxWdt* s3c24xxWdtInit(ArmMem* physMem, SocIc* ic, uint_fast8_t socRev);
// One step; the run loop calls it every second instruction.
void s3c24xxWdtPeriodic(S3C24xxWdt* wdt);
