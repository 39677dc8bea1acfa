// The uWire serial bus as the OMAP family offers it: the guest selects a chip
// and exchanges up to 16 bits with it per transfer; board chips attach as
// clients on one of four chip selects.
#pragma once

#include <cstdint>

struct ArmMem;
struct SocIc;
struct SocDma;
struct SocUwire;

// A client's view of the bus. Chip select asserted or released: bitsToDev
// and bitsFromDev are -1 and `sent` is 1 or 0, the result is ignored. A
// transfer: the SoC sends bitsToDev bits (right-aligned in `sent`) and wants
// bitsFromDev bits back, right-aligned in the result.
typedef uint_fast16_t (*UWireClientProcF)(void* userData, int_fast8_t bitsToDev, int_fast8_t bitsFromDev,
                                          uint_fast16_t sent);

SocUwire* socUwireInit(ArmMem* physMem, SocIc* ic, SocDma* dma);
// Attaches a client on chip select `cs` (0-3); false when one is there.
bool socUwireAddClient(SocUwire* uw, uint_fast8_t cs, UWireClientProcF procF, void* userData);
void socUwirePeriodic(SocUwire* uw);
