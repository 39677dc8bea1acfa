// PXA OS timer: the 32-bit counter OSCR with four match registers.
#pragma once

#include "soc_IC.h"

#include <cstdint>

inline constexpr uint32_t PXA_TIMR_BASE = 0x40A00000;
inline constexpr uint32_t PXA_TIMR_SIZE = 0x00010000;

struct ArmMem;
struct PxaTimr;

PxaTimr* pxaTimrInit(ArmMem* physMem, SocIc* ic);
// One count; the run loop calls it every 8 instructions.
void pxaTimrTick(PxaTimr* timr);
