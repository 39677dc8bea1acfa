// The wiring the four OMAP Palm boards share: a small RAM block at
// 0x08000000 that their ROMs use, the touch chip on uWire chip select 0 with
// its pen line on GPIO 6, a key matrix of two columns on keyboard lines 32-33
// and five rows on lines 40-44, input levels, and the order in which a
// board's start-up sets them up, which differs with its touch chip.
#pragma once

#include "RAM.h"
#include "boardHelpers.h"
#include "device.h"
#include "keys.h"
#include "omap_GPIO.h"
#include "sspdev_TSC210x.h"
#include "uwiredev_ADS7846.h"

#include <SDL.h>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <new>
#include <span>

inline constexpr uint32_t OMAP_BOARD_RAM4_BASE = 0x08000000;
inline constexpr uint32_t OMAP_BOARD_RAM4_SIZE = 0x280;

inline constexpr uint8_t OMAP_BOARD_TOUCH_CS = 0;
inline constexpr int8_t OMAP_BOARD_PEN_GPIO = 6;

// The battery voltage the touch chip's converter reads, as the ROMs expect
// it; the TSC2102 boards scan their chip every 32768 turns.
inline constexpr uint_fast16_t OMAP_BOARD_TSC_BATTERY_MV = 4200;
inline constexpr uint32_t OMAP_BOARD_ADS_BATTERY_MV = 1025;
inline constexpr uint32_t OMAP_BOARD_PERIOD_TSC = 0x7FFF;

// The input the ROMs read for a card in the slot: high while it is empty.
inline constexpr uint8_t OMAP_BOARD_GPIO_SD_DETECT = 20;

inline constexpr unsigned OMAP_BOARD_KEY_COLS = 2;
inline constexpr unsigned OMAP_BOARD_KEY_ROWS = 5;

inline ArmRam* omapBoardRam4(ArmMem* mem)
{
    return boardRam4(mem, OMAP_BOARD_RAM4_BASE, OMAP_BOARD_RAM4_SIZE);
}

// The matrix lines: the ROM drives the columns and reads the rows.
inline void omapBoardKeyLines(Keypad* kp)
{
    for (unsigned i = 0; i < OMAP_BOARD_KEY_COLS; i++) {
        const unsigned line = OMAP_GPIO_KBD_COL_FIRST + i;
        if (!keypadDefineCol(kp, i, int8_t(line))) {
            fprintf(stderr, "Cannot init keypad col %u as gpio %u", i, line);
            abort();
        }
    }
    for (unsigned i = 0; i < OMAP_BOARD_KEY_ROWS; i++) {
        const unsigned line = OMAP_GPIO_KBD_ROW_FIRST + i;
        if (!keypadDefineRow(kp, i, int8_t(line))) {
            fprintf(stderr, "Cannot init keypad row %u as gpio %u", i, line);
            abort();
        }
    }
}

// The keys of the Zire 71 and Zire 21.
inline constexpr BoardMatrixKey OMAP_BOARD_ADS_KEYS[] = {
    {SDLK_F1, 1, 0, "Cannot init hardkey1\n"},
    {SDLK_F2, 2, 0, "Cannot init hardkey2\n"},
    {SDLK_ESCAPE, 4, 0, "Cannot init power key\n"},
    {SDLK_DOWN, 1, 1, "Cannot init down key\n"},
    {SDLK_UP, 2, 1, "Cannot init up key\n"},
};

// The touch chips take 16-bit values, so a mapping is cut to 16 bits. A
// TSC2102 board passes a negative pixel through and maps the others, and the
// chip reads a negative value as pen up; a pixel so far off that its value
// would wrap round into a pen position lifts the pen instead.
inline int16_t omapBoardTscAxis(int pixel, int64_t mapped)
{
    const int64_t v = pixel < 0 ? pixel : mapped;
    return v < INT16_MIN || v > INT16_MAX ? -1 : int16_t(v);
}

// An ADS7846 board maps every call, pen up included, and tells the chip the
// pen's state by the pressure: 0x800 while both pixels are on the panel's
// side of 0, else 0 (pen up).
struct OmapBoardAdsPen {
    uint16_t x, y, z;
};
inline constexpr uint16_t OMAP_BOARD_ADS_PRESSURE = 0x800;
inline constexpr int32_t OMAP_BOARD_ADS_MAX = 0xFFF;

// The ADS7846 converts to 12 bits: a touch that maps outside them, off the
// panel, lifts the pen rather than giving the chip a value that its 12-bit
// result would wrap round.
inline OmapBoardAdsPen omapBoardAdsPen(int x, int y, int64_t mappedX, int64_t mappedY)
{
    const bool onChip = mappedX >= 0 && mappedX <= OMAP_BOARD_ADS_MAX && mappedY >= 0 && mappedY <= OMAP_BOARD_ADS_MAX;
    const bool down = x >= 0 && y >= 0 && onChip;
    return {uint16_t(mappedX), uint16_t(mappedY), down ? OMAP_BOARD_ADS_PRESSURE : uint16_t(0)};
}

// Start-up of a TSC2102 board, in its order: the RAM block, the chip, the key
// matrix lines, the input levels, the battery, the keys.
inline Tsc210x* omapBoardTscSetup(SocPeriphs* sp, Keypad* kp, ArmRam** ram, std::span<const BoardGpioLevel> levels,
                                  std::span<const BoardMatrixKey> keys)
{
    *ram = omapBoardRam4(sp->mem);
    Tsc210x* tsc = tsc210xInitUWire(sp->uw, OMAP_BOARD_TOUCH_CS, sp->gpio, OMAP_BOARD_PEN_GPIO, TscType2102);
    omapBoardKeyLines(kp);
    boardSetGpioLevels(sp->gpio, levels);
    tsc210xSetExtAdc(tsc, TscExternalAdcBat1, OMAP_BOARD_TSC_BATTERY_MV);
    boardAddMatrixKeys(kp, keys);
    return tsc;
}

// Start-up of an ADS7846 board, in its order: the RAM block, the key matrix
// lines, the chip, the input levels, the keys, the battery.
inline Ads7846* omapBoardAdsSetup(SocPeriphs* sp, Keypad* kp, ArmRam** ram, std::span<const BoardGpioLevel> levels)
{
    *ram = omapBoardRam4(sp->mem);
    omapBoardKeyLines(kp);
    Ads7846* ads = ads7846init(sp->uw, OMAP_BOARD_TOUCH_CS, sp->gpio, OMAP_BOARD_PEN_GPIO);
    boardSetGpioLevels(sp->gpio, levels);
    boardAddMatrixKeys(kp, OMAP_BOARD_ADS_KEYS);
    ads7846setAdc(ads, Ads7846auxTypeBatt, OMAP_BOARD_ADS_BATTERY_MV);
    return ads;
}
