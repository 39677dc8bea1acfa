// USB device controller of the PXA25x and PXA26x: its configuration
// registers, idle, with no USB traffic behind them.
#pragma once

#include "soc_DMA.h"
#include "soc_IC.h"

#include <cstdint>

// Both controller types (this one and the PXA27x's) lie here.
inline constexpr uint32_t PXA_UDC_BASE = 0x40600000;
inline constexpr uint32_t PXA_UDC_SIZE = 0x1000;

struct ArmMem;
struct Pxa255Udc;

Pxa255Udc* pxa255UdcInit(ArmMem* physMem, SocIc* ic, SocDma* dma);
