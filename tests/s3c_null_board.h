// An S3C24xx board that attaches nothing of its own. The test programs
// (built with S3C_NULL_PROGRAM) wire it as the real boards are: a NAND chip
// from the NAND image, whose ready line drives GPIO 161, the boot loader,
// and the chip handed back to the SoC. In the unit tests it does nothing but
// call the hooks the tests set.
#pragma once

#include "device.h"
#include "nand.h"

#include <cstdint>
#include <cstdio>
#include <functional>

struct S3cNullBoard {
    uint32_t ramSize = 0x100000;
    bool grafArea = false;
    std::function<void(SocPeriphs* sp, Keypad* kp, VSD* vsd, FILE* nandFile)> setup;
    std::function<void(int x, int y)> touch;
    // The S3C24xx run loop calls neither of these; the tests make sure.
    std::function<void(uint32_t key, bool down)> key;
    std::function<void(uint32_t cycles)> periodic;
};

extern S3cNullBoard s3cNullBoard;

// The null board's NAND chip: the real boards' page geometry (2112-byte pages
// on the S3C2440, 528-byte ones on the S3C2410) in a smaller array, so that
// test images stay small.
const NandSpecs& s3cNullNandSpecs(uint8_t socRev);
uint32_t s3cNullNandBytes(uint8_t socRev);
// socBootload's page size and flags for that chip.
uint32_t s3cNullBootParams(uint8_t socRev);
// Creates the chip from `nandFile` (erased without one) on the board's
// ready line, GPIO 161; null when the image is too short.
NAND* s3cNullBoardNand(SocPeriphs* sp, FILE* nandFile, uint8_t socRev);
