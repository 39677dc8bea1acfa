// The uWire serial bus of the OMAP family: up to four clients, one per chip
// select, each exchanging up to 16 bits per transfer with the SoC.
#pragma once

#include <cstdint>

struct ArmMem;
struct SocIc;
struct SocDma;
struct SocUwire;

// Called in two ways. With bitsToDev and bitsFromDev both -1 it reports the
// client's chip select: `sent` is 1 when it is asserted and 0 when released
// (the result is ignored). Otherwise it is one transfer: the SoC sends the
// low bitsToDev bits of `sent` and expects bitsFromDev bits back, right-
// aligned in the result (bits above them are dropped).
typedef uint_fast16_t (*UWireClientProcF)(void* userData, int_fast8_t bitsToDev, int_fast8_t bitsFromDev,
                                          uint_fast16_t sent);

SocUwire* socUwireInit(ArmMem* physMem, SocIc* ic, SocDma* dma);
// Attaches a client on chip select `cs` (0-3); false, changing nothing, when
// that chip select already has one.
bool socUwireAddClient(SocUwire* uw, uint_fast8_t cs, UWireClientProcF procF, void* userData);
void socUwirePeriodic(SocUwire* uw);
