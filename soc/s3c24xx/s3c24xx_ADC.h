// S3C24xx ADC and touch-screen interface: conversions of the stylus position
// and of eight analogue inputs, and pen up/down detection.
#pragma once

#include "soc_IC.h"

#include <cstdint>

inline constexpr uint32_t S3C24XX_ADC_BASE = 0x58000000;
inline constexpr uint32_t S3C24XX_ADC_SIZE = 0x18;

struct ArmMem;
struct S3C24xxAdc;
struct SocClock;

// The ADC steps on every 16th turn of `clock`, brought up to date lazily
// (s3c24xx_Steps.h).
S3C24xxAdc* s3c24xxAdcInit(ArmMem* physMem, SocIc* ic, const SocClock* clock);
// Brings the ADC up to the clock's current turn, ending a conversion that is
// due, and schedules the end of the running one.
void s3c24xxAdcUpdate(S3C24xxAdc* adc);
// The turn the running conversion ends (or a far turn without one).
uint32_t s3c24xxAdcNextEvent(const S3C24xxAdc* adc);
// Up to date, then one more step: the ADC stepped directly.
void s3c24xxAdcPeriodic(S3C24xxAdc* adc);
// The stylus in the panel's raw units; a negative coordinate is pen up.
void s3c24xxAdcSetPenPos(S3C24xxAdc* adc, int_fast16_t x, int_fast16_t y);
// The voltage on analogue input idx (0-7), in millivolts of a 3.3 V range.
void s3c24xxAdcSetAuxAdc(S3C24xxAdc* adc, uint_fast8_t idx, uint16_t mV);
