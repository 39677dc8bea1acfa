// OMAP MMC/SD host controller: commands and their replies for the SD card in
// the slot, and the card's data blocks through a one-block buffer that the
// CPU or a DMA channel moves 16 bits at a time.
#pragma once

#include "soc_DMA.h"
#include "soc_IC.h"

#include <cstdint>

inline constexpr uint32_t OMAP_MMC_BASE = 0xFFFB7800;
inline constexpr uint32_t OMAP_MMC_SIZE = 0x60;

struct ArmMem;
struct OmapMmc;
struct VSD;

OmapMmc* omapMmcInit(ArmMem* physMem, SocIc* ic, SocDma* dma);
// Puts the card into the slot. Until then (or for good, without an SD image)
// commands go unanswered.
void omapMmcInsert(OmapMmc* mmc, VSD* vsd);
