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

// `dma` is null: the family has no DMA controller.
S3C24xxTimers* s3c24xxTimersInit(ArmMem* physMem, SocIc* ic, SocDma* dma);
// One step; the run loop calls it every second instruction.
void s3c24xxTimersPeriodic(S3C24xxTimers* tmr);
