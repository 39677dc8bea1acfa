// The synchronous serial port as every SoC family offers it: clients (board
// chips) attach with a callback and exchange one word per transfer.
#pragma once

#include <cstdint>

struct ArmMem;
struct SocIc;
struct SocDma;
struct SocSsp;

// One transfer: gets the word size in bits and the word the SoC sends,
// returns the word the client sends back at the same time (0 when it has
// nothing to say).
typedef uint_fast16_t (*SspClientProcF)(void* userData, uint_fast8_t nBits, uint_fast16_t sent);

SocSsp* socSspInit(ArmMem* physMem, SocIc* ic, SocDma* dma, uint32_t base, uint_fast8_t irqNo,
                   uint_fast8_t dmaReqNoBase);
// Attaches a client in the first free of the port's slots; false when all are
// taken.
bool socSspAddClient(SocSsp* ssp, SspClientProcF procF, void* userData);
// Moves one word across the port.
void socSspPeriodic(SocSsp* ssp);
