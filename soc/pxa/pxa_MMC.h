// PXA MMC/SD host controller: commands and their replies for the SD card in
// the slot, and the card's data blocks through a one-block FIFO, moved by the
// CPU or by DMA.
#pragma once

#include "soc_DMA.h"
#include "soc_IC.h"

#include <cstdint>

inline constexpr uint32_t PXA_MMC_BASE = 0x41100000;
inline constexpr uint32_t PXA_MMC_SIZE = 0x1000;

struct ArmMem;
struct PxaMmc;
struct VSD;

PxaMmc* pxaMmcInit(ArmMem* physMem, SocIc* ic, SocDma* dma);
// Puts the card into the slot. Until then (or for good, without an SD image)
// commands go unanswered.
void pxaMmcInsert(PxaMmc* mmc, VSD* vsd);
