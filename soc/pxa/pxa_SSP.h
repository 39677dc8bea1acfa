// PXA synchronous serial ports: SSP1 on every revision, NSSP (PXA25x and
// PXA26x), ASSP (PXA26x), SSP2 and SSP3 (PXA27x).
#pragma once

#include "soc_SSP.h"
#include "socClock.h"

#include <cstdint>

inline constexpr uint32_t PXA_SSP1_BASE = 0x41000000;
inline constexpr uint32_t PXA_NSSP_BASE = 0x41400000;
inline constexpr uint32_t PXA_ASSP_BASE = 0x41500000;
inline constexpr uint32_t PXA_SSP2_BASE = 0x41700000;
inline constexpr uint32_t PXA_SSP3_BASE = 0x41900000;
inline constexpr uint32_t PXA_SSP_SIZE = 0x00010000;

// The run loop's wake-up for the port's step, and whether a step now would
// change nothing (no word to send, BSY already clear): the loop leaves the
// steps of an idle port out until a guest write to SSDR wakes it.
void socSspSetWake(SocSsp* ssp, SocWake wake);
bool socSspIdle(const SocSsp* ssp);

