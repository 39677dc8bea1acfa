// OMAP I2C bus controller, master side, with DMA requests for its data
// register.
#pragma once

#include "soc_I2C.h"

#include <cstdint>

inline constexpr uint32_t OMAP_I2C_BASE = 0xFFFB3800;
inline constexpr uint32_t OMAP_I2C_SIZE = 0x40;
