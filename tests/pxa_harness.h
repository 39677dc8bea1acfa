// The PXA SoC on the null board for the tests: boots a guest image as ROM,
// runs the real loop for a bounded number of turns and reaches the registers
// over the bus.
#pragma once

#include "soc_harness.h"
#include "socPXA.h"

#include <cstdint>
#include <functional>
#include <string>

inline constexpr uint32_t MAILBOX = 0xA0000000;

// socInit for revision `rev` with the assembled guest `guest` as the ROM
// (no ROM for an empty name). Board hooks set beforehand take part.
SoC* pxaBoot(uint8_t rev, const std::string& guest = "");
// Runs socRun until stop(n) answers true at the board's turn n (after the
// units of that turn, before its instruction: n - 1 instructions have run).
// Returns n; fails the test and returns 0 when maxTurns pass first.
uint32_t pxaRunUntil(SoC* soc, uint32_t maxTurns, const std::function<bool(uint32_t)>& stop,
                     uint32_t boardMask = 0);
// Runs until the guest marks its mailbox done.
uint32_t pxaRunGuest(SoC* soc, uint32_t maxTurns, uint32_t boardMask = 0);
uint32_t pxaMailbox(SoC* soc, unsigned word);

// Bus accesses as a bus master makes them; a refused one fails the test.
uint32_t pxaRead(SoC* soc, uint32_t pa);
void pxaWrite(SoC* soc, uint32_t pa, uint32_t v);
// An access that may be refused: returns what the bus answered, without
// stopping the emulation.
bool pxaTryAccess(SoC* soc, uint32_t pa, uint8_t size, bool write, void* buf);
