// A PXA board over the real SoC for the board tests: booted without a ROM,
// its GPIO levels read over the bus, and a touch as its WM9712L digitises it.
#pragma once

#include "socPXA.h"

#include <cstdint>
#include <optional>
#include <ostream>

// socInit at the board's revision with an SD card of `sdSectors` sectors (0:
// none) that answers no sector.
SoC* boardBootWithSd(uint32_t sdSectors);
// The pin level as GPLR shows it.
bool boardGpio(SoC* soc, uint8_t pin);

struct Pen {
    uint16_t x, y, z;
    bool operator==(const Pen&) const = default;
};
std::ostream& operator<<(std::ostream& os, const Pen& p);

// The board's deviceTouch at window pixel (x, y), then one polled conversion
// each of X, Y and the pressure, the board's devicePeriodic ticking the codec:
// the pen as the digitiser reads it, or nothing when the pen is up. Checks
// that the pen-down line on `penDownPin` agrees.
std::optional<Pen> boardDigitised(SoC* soc, int x, int y, uint8_t penDownPin);
