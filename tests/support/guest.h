// Guest programs assembled by the build (orvex_guest in CMake).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// The raw image of guest NAME, as assembled into ORVEX_GUEST_DIR/NAME.bin.
// Fails the calling test (and returns empty) when it is missing.
std::vector<uint8_t> guestImage(const std::string& name);
std::string guestPath(const std::string& name);

// Guest NAME as the ROM argument of socInit: one piece, padded with erased
// flash to 64 bytes as main pads a ROM file, and kept for the rest of the
// process (the SoC keeps it). No piece for an empty name.
struct GuestRom {
    void* pieces[1];
    uint32_t sizes[1];
    uint32_t numPieces;
};
GuestRom guestRom(const std::string& name);
