// NAND flash wired straight onto the PXA static memory bus (Palm TX and
// Tungsten E2): three byte addresses give the chip's command latch, address
// latch and data cycles; its ready/busy output drives a SoC GPIO.
#pragma once

#include <cstdint>
#include <cstdio>

struct ArmMem;
struct SocGpio;
struct NandSpecs;
struct DirectNAND;

// Address bits set in `maskBitsAddr` are not decoded. A negative `rdyPin`
// leaves the ready line unconnected; a null `nandFile` gives an erased chip.
DirectNAND* directNandInit(ArmMem* physMem, uint32_t baseCleAddr, uint32_t baseAleAddr, uint32_t baseDataAddr,
                           uint32_t maskBitsAddr, SocGpio* gpio, int rdyPin, const NandSpecs* specs,
                           FILE* nandFile);
// Counts down the chip's busy time.
void directNandPeriodic(DirectNAND* directNand);
