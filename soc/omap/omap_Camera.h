// OMAP camera interface: its control registers, no sensor behind them.
#pragma once

#include "soc_DMA.h"
#include "soc_IC.h"

#include <cstdint>

inline constexpr uint32_t OMAP_CAMIF_BASE = 0xFFFB6800;
inline constexpr uint32_t OMAP_CAMIF_SIZE = 0x1C;

struct ArmMem;
struct OmapCamera;

OmapCamera* omapCameraInit(ArmMem* physMem, SocIc* ic, SocDma* dma);
