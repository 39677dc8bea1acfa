// PXA I2C bus controller, master mode.
#pragma once

#include "soc_I2C.h"

#include <cstdint>

inline constexpr uint32_t PXA_I2C_BASE = 0x40301680;
inline constexpr uint32_t PXA_I2C_SIZE = 0x24;
