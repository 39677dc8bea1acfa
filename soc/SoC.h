// The entry points that every SoC family offers under the same names; a
// program links exactly one family.
#pragma once

#include "vSD.h"

#include <cstdint>
#include <cstdio>

struct SoC;

SoC* socInit(void** romPieces, const uint32_t* romPieceSizes, uint32_t romNumPieces, uint32_t sdNumSectors,
             SdSectorR sdR, SdSectorW sdW, FILE* nandFile, int gdbPort, uint_fast8_t socRev);
[[noreturn]] void socRun(SoC* soc);
