// Palm Zire 31: a PXA25x with 16 MB of RAM and its ROM as flash that refuses
// writes, a WM9712L codec whose digitiser is the touch screen (pen-down on
// GPIO 50), eight hardware keys on GPIOs, and a writing area below the
// 160 x 160 screen.
#include "ac97dev_WM9712L.h"
#include "boardHelpers.h"
#include "device.h"
#include "soc_GPIO.h"

#include <SDL.h>
#include <cstdint>
#include <cstdio>

static constexpr int8_t GPIO_PEN_DOWN = 50;

static constexpr BoardGpioKey kKeys[] = {
    {SDLK_F1, 13, "Cannot init hardkey1 (datebook)\n"},
    {SDLK_F2, 11, "Cannot init hardkey2 (address)\n"},
    {SDLK_DOWN, 21, "Cannot init down key\n"},
    {SDLK_UP, 22, "Cannot init up key\n"},
    {SDLK_LEFT, 19, "Cannot init left key\n"},
    {SDLK_RIGHT, 20, "Cannot init right key\n"},
    {SDLK_RETURN, 14, "Cannot init select key\n"},
    {SDLK_ESCAPE, 2, "Cannot init power key\n"},
};

// Input levels the ROM expects; GPIO 10 is the SD card detect, low with a
// card in the slot.
static constexpr BoardGpioLevel kFixedLevels[] = {{1, true}, {7, false}, {9, false}, {12, false}, {40, true}};
static constexpr uint8_t GPIO_SD_DETECT = 10;

// Window pixels to the digitiser's raw panel values: X = 18 x + 320 grows to
// the right, Y = 3800 - 16 y falls from the top row, reaching 8 at row 237,
// the writing area's last; the rows below it lift the pen.
static constexpr BoardPanelMap kPanel = {18, 320, -16, 3800};

static WM9712L* mWM9712L;

uint_fast8_t deviceGetSocRev(void)
{
    return 0;
}

uint32_t deviceGetRamSize(void)
{
    return 0x1000000;
}

enum RomChipType deviceGetRomMemType(void)
{
    return RomWriteError;
}

bool deviceHasGrafArea(void)
{
    return true;
}

void deviceSetup(SocPeriphs* sp, Keypad* kp, VSD* vsd, FILE*)
{
    mWM9712L = wm9712LInit(sp->ac97, sp->gpio, GPIO_PEN_DOWN);
    boardAddGpioKeys(kp, kKeys);
    wm9712LsetAuxVoltage(mWM9712L, WM9712LauxPinBmon, BOARD_WM9712L_BATTERY_MV);
    boardSetGpioLevels(sp->gpio, kFixedLevels);
    socGpioSetState(sp->gpio, GPIO_SD_DETECT, !vsd);
}

void devicePeriodic(uint32_t cycles)
{
    if (!(cycles & BOARD_PERIOD_CODEC))
        wm9712Lperiodic(mWM9712L);
}

uint32_t devicePeriodicMask(void)
{
    return BOARD_PERIOD_CODEC;
}

void deviceTouch(int x, int y)
{
    wm9712LsetPen(mWM9712L, boardPanelX(kPanel, x), boardPanelY(kPanel, y), BOARD_PEN_PRESSURE);
}

void deviceKey(uint32_t, bool)
{
}
