// Guest programs assembled by the build (orvex_guest in CMake).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// The raw image of guest NAME, as assembled into ORVEX_GUEST_DIR/NAME.bin.
// Fails the calling test (and returns empty) when it is missing.
std::vector<uint8_t> guestImage(const std::string& name);
std::string guestPath(const std::string& name);
