// OMAP ULPD (ultra-low-power device): the clock and power requests of the
// low-power domain.
#pragma once

#include "soc_IC.h"

#include <cstdint>

inline constexpr uint32_t OMAP_ULPD_BASE = 0xFFFE0800;
inline constexpr uint32_t OMAP_ULPD_SIZE = 2048;

struct ArmMem;
struct OmapUlpd;

OmapUlpd* omapUlpdInit(ArmMem* physMem, SocIc* ic);
