// A PXA board over the real SoC for the board tests: booted without a ROM,
// its GPIO levels read over the bus, and a touch as its WM9712L digitises it.
#pragma once

#include "soc_harness.h"
#include "socPXA.h"

#include <cstdint>
#include <cstdio>
#include <optional>
#include <ostream>
#include <span>
#include <vector>

// The pin level as GPLR shows it.
bool boardGpio(SoC* soc, uint8_t pin);

// A host key and the GPIO it pulls low while held.
struct BoardKeyPin {
    uint32_t sdlKey;
    uint8_t gpio;
};
// Presses and releases each key in turn, as the run loop hands it to the
// board and then to the keypad model: only its own pin may go low, and only
// while it is held. All pins must be high before.
void boardExpectGpioKeys(SoC* soc, std::span<const BoardKeyPin> keys);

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

// A window pixel and the pen the digitiser should read there (none: up).
struct BoardTouchCase {
    int x, y;
    std::optional<Pen> pen;
};
// With the pen-down line unshared, checks every case in turn.
void boardExpectStylusMapping(SoC* soc, uint8_t penDownPin, std::span<const BoardTouchCase> cases);
// The board's devicePeriodic ticks the WM9712L on every 2048th turn only,
// and the codec reads the battery monitor as 1737.
void boardExpectCodecTicksEvery2048TurnsAndReadsTheBattery(SoC* soc);

// A NAND chip on the memory bus through its three byte addresses.
struct BoardNandBus {
    uint32_t cle, ale, data;
};
void boardNandCommand(SoC* soc, const BoardNandBus& bus, uint8_t cmd);
void boardNandAddress(SoC* soc, const BoardNandBus& bus, uint8_t addr);
uint8_t boardNandData(SoC* soc, const BoardNandBus& bus);
// The chip's ID bytes after the Read ID command.
std::vector<uint8_t> boardNandReadId(SoC* soc, const BoardNandBus& bus, unsigned n);
// The chip comes up busy for one tick of its glue, which the board's
// devicePeriodic runs every 256 turns: its ready line on `readyPin` is low,
// and high after the first such turn.
void boardExpectNandReadyAfterItsFirstTick(SoC* soc, uint8_t readyPin);
// A temporary NAND image of `size` bytes, zero but for `bytes` at `offset`;
// open for reading.
FILE* boardNandImage(uint64_t size, uint64_t offset, const std::vector<uint8_t>& bytes);
