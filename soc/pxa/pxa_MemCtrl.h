// PXA memory controller: the SDRAM, static-memory and card-interface
// settings, kept as registers only.
#pragma once

#include <cstdint>

inline constexpr uint32_t PXA_MEM_CONTROLLER_BASE = 0x48000000;
inline constexpr uint32_t PXA_MEM_CONTROLLER_SIZE = 0x00004000;

struct ArmMem;
struct PxaMemCtrlr;

PxaMemCtrlr* pxaMemCtrlrInit(ArmMem* physMem, uint_fast8_t socRev);
