// The part of the SoC test harness that is the same for every family: boots
// a guest image as the ROM of the null board, runs the real loop for a
// bounded number of turns, and reaches the bus as a bus master. A family's
// harness adds its addresses and its SoC record.
#pragma once

#include "SoC.h"
#include "bus.h"
#include "pxa_null_board.h"

#include <cstdint>
#include <cstdio>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

struct ArmMem;

// Guest programs leave their results in RAM: word 0 is set to MAILBOX_DONE
// once the words after it hold them.
inline constexpr uint32_t MAILBOX_DONE = 0x600D600D;

// socInit for revision `rev` with the assembled guest `guest` as the ROM
// (no ROM for an empty name). Board hooks set beforehand take part.
SoC* harnessBoot(uint8_t rev, const std::string& guest);
// socInit for a real board (not the null board) at the board's revision,
// without a ROM, with an SD card of `sdSectors` sectors (0: none) that answers
// no sector, and the NAND image `nandFile` (or none).
SoC* boardBootWithSd(uint32_t sdSectors, FILE* nandFile = nullptr);
// Runs socRun until stop(n) answers true at the board's turn n (after the
// units of that turn, before its instruction: n - 1 instructions have run).
// Returns n; fails the test and returns 0 when maxTurns pass first. The
// board's hook has work only on turns with the bits of `boardMask` clear, and
// stop sees only those.
uint32_t harnessRunUntil(SoC* soc, uint32_t maxTurns, const std::function<bool(uint32_t)>& stop,
                         uint32_t boardMask = 0);

// An access that may be refused: returns what the bus answered, without
// stopping the emulation.
bool harnessTryAccess(ArmMem* mem, uint32_t pa, uint8_t size, bool write, void* buf);
// Accesses that must be served; a refused one fails the test.
uint32_t harnessRead(ArmMem* mem, uint32_t pa, uint8_t size = 4);
void harnessWrite(ArmMem* mem, uint32_t pa, uint32_t v, uint8_t size = 4);
