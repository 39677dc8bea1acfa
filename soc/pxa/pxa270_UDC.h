// USB device controller of the PXA27x: its control, interrupt, OTG and
// endpoint configuration registers, idle, with no USB traffic behind them.
#pragma once

#include "pxa255_UDC.h"  // PXA_UDC_BASE, PXA_UDC_SIZE
#include "soc_DMA.h"
#include "soc_IC.h"

#include <cstdint>

struct ArmMem;
struct Pxa270Udc;

Pxa270Udc* pxa270UdcInit(ArmMem* physMem, SocIc* ic, SocDma* dma);
