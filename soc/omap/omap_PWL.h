// OMAP pulse-width light: the backlight level and its enable.
#pragma once

#include <cstdint>

inline constexpr uint32_t OMAP_PWL_BASE = 0xFFFB5800;
inline constexpr uint32_t OMAP_PWL_SIZE = 8;

struct ArmMem;
struct OmapPwl;

OmapPwl* omapPwlInit(ArmMem* physMem);
