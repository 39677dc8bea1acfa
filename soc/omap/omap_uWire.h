// OMAP uWire: the soc_uWire interface at its fixed address.
#pragma once

#include "soc_uWire.h"

#include <cstdint>

inline constexpr uint32_t OMAP_UWIRE_BASE = 0xFFFB3000;
inline constexpr uint32_t OMAP_UWIRE_SIZE = 0x1C;
