// PXA GPIO unit: the soc_GPIO interface over the PXA pin banks.
#pragma once

#include "soc_GPIO.h"

#include <cstdint>

inline constexpr uint32_t PXA_GPIO_BASE = 0x40E00000;
inline constexpr uint32_t PXA_GPIO_SIZE = 0x00001000;
