// The boot ROM as NOR flash: image pieces mapped back to back, answering
// reads with array data and, on Intel StrataFlash boards, the status,
// identifier and CFI query commands. Programming and erasing are not
// modelled: those commands are refused, which stops the emulation at the bus.
#pragma once

#include "mem.h"

#include <cstdint>

enum RomChipType {
    RomWriteIgnore = 0,
    RomWriteError = 1,
    RomStrataFlash16x = 2,    // one 16-bit chip
    RomStrataflash16x2x = 3,  // two 16-bit chips side by side on a 32-bit bus
};

enum StrataFlashMode {
    StrataFlashNormal = 0,
    StrataFlashReadStatus = 1,
    StrataFlashSetReadConfigRegister = 2,  // the next write is the RCR value
    StrataFlashReadID = 3,
    StrataFlashReadCFI = 4,
};

struct ArmRom {
    ArmMem* mem;     // told when array reads stop or start being direct
    uint32_t start;  // identifier, CFI and status reads are indexed from here
    RomChipType chipType;
    StrataFlashMode mode;
    uint16_t configReg;
};

struct ArmRomPiece {
    ArmRom* rom;
    uint32_t base;
    uint32_t size;
    uint32_t* buf;
};

ArmRom* romInit(ArmMem* mem, uint32_t adr, void** pieces, const uint32_t* pieceSizes, uint32_t numPieces,
                RomChipType chipType);
