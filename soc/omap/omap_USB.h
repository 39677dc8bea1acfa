// OMAP USB function controller: its configuration registers, no traffic.
#pragma once

#include "soc_DMA.h"
#include "soc_IC.h"

#include <cstdint>

inline constexpr uint32_t OMAP_USB_BASE = 0xFFFB4000;
inline constexpr uint32_t OMAP_USB_SIZE = 256;

struct ArmMem;
struct OmapUsb;

OmapUsb* omapUsbInit(ArmMem* physMem, SocIc* ic, SocDma* dma);
