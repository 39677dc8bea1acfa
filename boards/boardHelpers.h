// Wiring helpers the board files share: hardware keys on GPIOs and the
// mapping of window pixels to a touch chip's raw panel values.
#pragma once

#include "RAM.h"
#include "keys.h"
#include "nand.h"
#include "soc_GPIO.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <new>
#include <span>

// The Palm boards with a WM9712L: the battery monitor input as their ROMs
// expect it, the pressure of every touch, and the turns between codec ticks
// (and between ticks of their NAND glue) as masks of the turn counter.
inline constexpr uint32_t BOARD_WM9712L_BATTERY_MV = 1737;
inline constexpr int16_t BOARD_PEN_PRESSURE = 1000;
inline constexpr uint32_t BOARD_PERIOD_CODEC = 0x7FF;
inline constexpr uint32_t BOARD_PERIOD_NAND = 0xFF;

// A start-up step that failed prints its line and aborts.
inline void boardNeed(bool ok, const char* failure)
{
    if (!ok) {
        fputs(failure, stderr);
        abort();
    }
}

// A small RAM block that a board's ROM uses beside the SoC's RAM. The ROMs
// expect nothing of its first contents; it starts zeroed like the SoC's RAM,
// so that every run starts alike. It lives for the run.
inline ArmRam* boardRam4(ArmMem* mem, uint32_t base, uint32_t size)
{
    uint32_t* buf = new (std::nothrow) uint32_t[size / sizeof(uint32_t)]();
    ArmRam* ram = buf ? ramInit(mem, base, size, buf) : nullptr;
    boardNeed(ram != nullptr, "Cannot init RAM4");
    return ram;
}

// The boards' two NAND chips. A 32 MB small-page chip: 528-byte pages (16
// spare bytes) read in areas, 32 pages a block, one column and two row
// address cycles.
inline constexpr NandSpecs BOARD_NAND_SMALL_PAGE_32MB = {
    .bytesPerPage = 528,
    .blocksPerDevice = 2048,
    .pagesPerBlockLg2 = 5,
    .flags = NAND_FLAG_SAMSUNG_ADDRESSED_VIA_AREAS,
    .devIdLen = 2,
    .devId = {0xEC, 0x75},
};
// A 128 MB large-page chip: 2112-byte pages (64 spare bytes), 64 pages a
// block, reads confirmed by a second command, two column and two row address
// cycles.
inline constexpr NandSpecs BOARD_NAND_LARGE_PAGE_128MB = {
    .bytesPerPage = 2112,
    .blocksPerDevice = 1024,
    .pagesPerBlockLg2 = 6,
    .flags = NAND_HAS_SECOND_READ_CMD,
    .devIdLen = 5,
    .devId = {0xEC, 0xF1, 0x00, 0x95, 0x40},
};

// A hardware key on a GPIO of its own, which it pulls low while pressed
// (or drives high, where the board says so).
struct BoardGpioKey {
    uint32_t sdlKey;
    int8_t gpio;
    const char* failMsg;
    bool activeHigh = false;
};

// Adds the keys in order; the first that cannot be added prints its line and
// aborts start-up.
inline void boardAddGpioKeys(Keypad* kp, std::span<const BoardGpioKey> keys)
{
    for (const BoardGpioKey& k : keys)
        boardNeed(keypadAddGpioKey(kp, k.sdlKey, k.gpio, k.activeHigh), k.failMsg);
}

// A key at a crossing of the key matrix's rows and columns.
struct BoardMatrixKey {
    uint32_t sdlKey;
    uint8_t row, col;
    const char* failMsg;
};

inline void boardAddMatrixKeys(Keypad* kp, std::span<const BoardMatrixKey> keys)
{
    for (const BoardMatrixKey& k : keys)
        boardNeed(keypadAddMatrixKey(kp, k.sdlKey, k.row, k.col), k.failMsg);
}

// An input level the board holds on a GPIO for the ROM.
struct BoardGpioLevel {
    uint8_t gpio;
    bool high;
};

inline void boardSetGpioLevels(SocGpio* gpio, std::span<const BoardGpioLevel> levels)
{
    for (const BoardGpioLevel& l : levels)
        socGpioSetState(gpio, l.gpio, l.high);
}

// Window pixels to a touch chip's raw panel values, each axis linear:
// panel = scale * pixel + offset.
struct BoardPanelMap {
    int32_t xScale, xOffset, yScale, yOffset;
};

// A negative pixel, or one that maps outside the chip's 16-bit signed range,
// lifts the pen (-1): the mapping does not wrap round into a pen position far
// from the touch. `mapped` is the pixel's panel value by the board's own
// mapping.
inline int16_t boardPanelOf(int pixel, int64_t mapped)
{
    return pixel < 0 || mapped < 0 || mapped > INT16_MAX ? -1 : int16_t(mapped);
}

inline int16_t boardPanelValue(int pixel, int32_t scale, int32_t offset)
{
    return boardPanelOf(pixel, int64_t(pixel) * scale + offset);
}

inline int16_t boardPanelX(const BoardPanelMap& map, int x)
{
    return boardPanelValue(x, map.xScale, map.xOffset);
}

inline int16_t boardPanelY(const BoardPanelMap& map, int y)
{
    return boardPanelValue(y, map.yScale, map.yOffset);
}
