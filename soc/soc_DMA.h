// The DMA controller interface every family with DMA offers: units drive
// their request lines, the controller moves data in its periodic step.
#pragma once

#include "socClock.h"

#include <cstdint>

struct ArmMem;
struct SocIc;
struct SocDma;

SocDma* socDmaInit(ArmMem* physMem, SocIc* ic);
void socDmaPeriodic(SocDma* dma);
// Drives DMA request line `chNum` high or low; the request stays pending
// until the unit lowers the same line.
void socDmaExternalReq(SocDma* dma, uint_fast8_t chNum, bool requested);
// The run loop's wake-up for the controller's step, and whether a step now
// would change nothing (no channel with work, and on the OMAP no line whose
// report would act): the loop leaves the steps of an idle controller out
// until the guest gives it work.
void socDmaSetWake(SocDma* dma, SocWake wake);
bool socDmaIdle(const SocDma* dma);
