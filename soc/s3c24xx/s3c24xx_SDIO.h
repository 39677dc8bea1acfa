// S3C24xx SDIO host: command, data and status registers of a host with no
// card in it.
#pragma once

#include "soc_DMA.h"
#include "soc_IC.h"

#include <cstdint>

inline constexpr uint32_t S3C24XX_SDIO_BASE = 0x5A000000;
inline constexpr uint32_t S3C24XX_SDIO_SIZE = 0x50;

struct ArmMem;
struct S3C24xxSdio;
struct VSD;

S3C24xxSdio* s3c24xxSdioInit(ArmMem* physMem, SocIc* ic, SocDma* dma, uint_fast8_t socRev);
// Attaches a card; no program of this family has one.
void s3c24xxSdioInsert(S3C24xxSdio* sdio, VSD* vsd);
