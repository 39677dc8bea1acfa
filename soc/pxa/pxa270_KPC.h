// PXA27x keypad controller: an up to 8 x 8 key matrix with manual and
// automatic scan, and the (idle) direct-key and rotary-encoder registers.
#pragma once

#include "soc_IC.h"

#include <cstdint>

inline constexpr uint32_t PXA270_KPC_BASE = 0x41500000;
inline constexpr uint32_t PXA270_KPC_SIZE = 0x4C;

struct ArmMem;
struct PxaKpc;

PxaKpc* pxaKpcInit(ArmMem* physMem, SocIc* ic);
// The board closes (isDown) or opens the contact at row `row` of column
// `col`; a contact already in that state changes nothing.
void pxaKpcMatrixKeyChange(PxaKpc* kpc, uint_fast8_t row, uint_fast8_t col, bool isDown);
