// PXA I2S audio serial controller.
#pragma once

#include "soc_I2S.h"

#include <cstdint>

inline constexpr uint32_t PXA_I2S_BASE = 0x40400000;
inline constexpr uint32_t PXA_I2S_SIZE = 0x00010000;
