// The Palm TX's "no RAM here" marker: a word just below the 96 MB boundary of
// the RAM bank that never reads back what was written to it.
#pragma once

#include <cstdint>

inline constexpr uint32_t TX_NO_RAM_MARKER_BASE = 0xA5FFFFFC;
inline constexpr uint32_t TX_NO_RAM_MARKER_SIZE = 4;

struct ArmMem;
struct TxNoRamMarker;

TxNoRamMarker* txNoRamMarkerInit(ArmMem* physMem);
