// PXA pulse-width modulator: one output's control, duty cycle and period.
#pragma once

#include <cstdint>

inline constexpr uint32_t PXA_PWM0_BASE = 0x40B00000;
inline constexpr uint32_t PXA_PWM1_BASE = 0x40C00000;
inline constexpr uint32_t PXA_PWM2_BASE = 0x40B00010;  // PXA27x
inline constexpr uint32_t PXA_PWM3_BASE = 0x40C00010;  // PXA27x
inline constexpr uint32_t PXA_PWM_SIZE = 0x10;

struct ArmMem;
struct PxaPwm;

PxaPwm* pxaPwmInit(ArmMem* physMem, uint32_t base);
