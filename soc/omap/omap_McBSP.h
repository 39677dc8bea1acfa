// OMAP multichannel buffered serial ports (McBSP1-3). No chip sits on any
// port, so no serial word moves; the guest programs the registers, and the
// ports keep the DMA requests of a held-in-reset receiver or transmitter
// asserted, so that channels synchronised on them make progress.
#pragma once

#include "soc_DMA.h"
#include "soc_IC.h"

#include <cstdint>

inline constexpr uint32_t OMAP_McBSP_SIZE = 0x40;

struct ArmMem;
struct OmapMcBsp;

// `irqNoTx` and `irqNoRx` are kept for the port's interrupts, which it never
// raises.
OmapMcBsp* omapMcBspInit(ArmMem* physMem, SocIc* ic, SocDma* dma, uint32_t base, uint8_t irqNoTx, uint8_t irqNoRx,
                         uint8_t dmaNoTx, uint8_t dmaNoRx);
// The periodic step; the run loop calls it every 16384 instructions.
void omapMcBspPeriodic(OmapMcBsp* sp);
