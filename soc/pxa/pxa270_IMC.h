// PXA27x internal-memory controller: the power settings of the internal
// SRAM banks, kept as registers only.
#pragma once

#include <cstdint>

inline constexpr uint32_t PXA270_IMC_BASE = 0x58000000;
inline constexpr uint32_t PXA270_IMC_SIZE = 0x0000000C;

struct ArmMem;
struct PxaImc;

PxaImc* pxaImcInit(ArmMem* physMem);
