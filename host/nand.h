// A raw NAND flash chip of the Samsung K9 kind, driven cycle by cycle through
// its command latch, address latch and data bus. The whole array, spare
// bytes included, lives in memory: the image is read once and never written.
#pragma once

#include <cstdint>
#include <cstdio>

#define NAND_FLAG_SAMSUNG_ADDRESSED_VIA_AREAS 0x01  // small pages read in areas A, B, C
#define NAND_HAS_SECOND_READ_CMD 0x02               // large pages: read confirmed by 0x30

typedef void (*NandReadyCbk)(void* userData, bool ready);

struct NandSpecs {
    uint32_t bytesPerPage;  // spare bytes included
    uint32_t blocksPerDevice;
    uint8_t pagesPerBlockLg2;
    uint8_t flags;
    uint8_t devIdLen;
    uint8_t devId[6];
};

struct NAND;

// Returns null (after a line) when the image is shorter than the array.
NAND* nandInit(FILE* nandFile, const NandSpecs* specs, NandReadyCbk readyCbk, void* readyCbkData);
void nandSecondReadyCbkSet(NAND* nand, NandReadyCbk readyCbk, void* readyCbkData);
bool nandIsReady(NAND* nand);
bool nandWrite(NAND* nand, bool cle, bool ale, uint8_t val);
bool nandRead(NAND* nand, bool cle, bool ale, uint8_t* valP);
void nandPeriodic(NAND* nand);
