// OMAP pulse-width tone generator: the buzzer's frequency and volume.
#pragma once

#include <cstdint>

inline constexpr uint32_t OMAP_PWT_BASE = 0xFFFB6000;
inline constexpr uint32_t OMAP_PWT_SIZE = 12;

struct ArmMem;
struct OmapPwt;

OmapPwt* omapPwtInit(ArmMem* physMem);
