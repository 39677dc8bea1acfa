// PXA OS timer: the 32-bit counter OSCR with four match registers.
#pragma once

#include "socClock.h"
#include "soc_IC.h"

#include <cstdint>

inline constexpr uint32_t PXA_TIMR_BASE = 0x40A00000;
inline constexpr uint32_t PXA_TIMR_SIZE = 0x00010000;

struct ArmMem;
struct PxaTimr;

// The counter counts once on every turn that is a multiple of 8, before
// that turn's instruction; it is brought up to date from `clock` when it is
// read or written, and has one event: the turn of its next match.
PxaTimr* pxaTimrInit(ArmMem* physMem, SocIc* ic, const SocClock* clock);
// The turn of the timer's next event; the run loop calls pxaTimrEvent first
// among that turn's periodic calls. Always after the current turn.
uint32_t pxaTimrEventTurn(const PxaTimr* timr);
void pxaTimrEvent(PxaTimr* timr);
// The run loop counts its turns afresh from `turn` (socRun on entry): the
// count so far is kept, and goes on from there.
void pxaTimrRestartTurns(PxaTimr* timr, uint32_t turn);
// One count at once, besides the ones the turns bring.
void pxaTimrTick(PxaTimr* timr);
