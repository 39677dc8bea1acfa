// Guest debug-print hooks: with its build switch, a program's CPU prints the
// output of its ROM's own formatted-print routine on standard error just
// before the routine runs.
#pragma once

#include "CPU.h"

#include <cstdint>

// The Palm Zire 72 ROM's print routine (SUPPORT_Z72_PRINTF).
inline constexpr uint32_t Z72_PRINTF_PC = 0x200959BC;
void cpuPrvZ72sysPrintf(ArmCpu* cpu);

// The Dell Axim X3 ROM's print routine, Thumb code (SUPPORT_AXIM_PRINTF).
inline constexpr uint32_t AXIM_PRINTF_PC = 0x8006EE64;
void cpuPrvAximSysPrintf(ArmCpu* cpu);
