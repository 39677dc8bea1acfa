// OMAP uWire: the soc_uWire interface at its fixed address.
#pragma once

#include "socClock.h"
#include "soc_uWire.h"

#include <cstdint>

inline constexpr uint32_t OMAP_UWIRE_BASE = 0xFFFB3000;
inline constexpr uint32_t OMAP_UWIRE_SIZE = 0x1C;

// The run loop's wake-up for the unit's step, and whether a step now would
// change nothing (no chip-select action pending): the loop leaves the steps
// of an idle unit out until a register write wakes it.
void socUwireSetWake(SocUwire* uw, SocWake wake);
bool socUwireIdle(const SocUwire* uw);
