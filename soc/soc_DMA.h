// The DMA controller interface every family with DMA offers: units drive
// their request lines, the controller moves data in its periodic step.
#pragma once

#include <cstdint>

struct ArmMem;
struct SocIc;
struct SocDma;

SocDma* socDmaInit(ArmMem* physMem, SocIc* ic);
void socDmaPeriodic(SocDma* dma);
// Drives DMA request line `chNum` high or low; the request stays pending
// until the unit lowers the same line.
void socDmaExternalReq(SocDma* dma, uint_fast8_t chNum, bool requested);
