// PXA power and clock manager: the clock-manager and power-manager register
// blocks and the XScale clock and power coprocessors 14 and 7.
#pragma once

#include <cstdint>

inline constexpr uint32_t PXA_CLOCK_MANAGER_BASE = 0x41300000;
inline constexpr uint32_t PXA_CLOCK_MANAGER_SIZE = 0x00001000;
inline constexpr uint32_t PXA_POWER_MANAGER_BASE = 0x40F00000;
inline constexpr uint32_t PXA_POWER_MANAGER_SIZE = 0x00001000;

struct ArmCpu;
struct ArmMem;
struct PxaPwrClk;

PxaPwrClk* pxaPwrClkInit(ArmCpu* cpu, ArmMem* physMem);
