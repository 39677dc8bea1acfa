// PXA AC97 controller: the soc_AC97 interface over the PXA register block.
#pragma once

#include "soc_AC97.h"

#include <cstdint>

inline constexpr uint32_t PXA_AC97_BASE = 0x40500000;
inline constexpr uint32_t PXA_AC97_SIZE = 0x00010000;
