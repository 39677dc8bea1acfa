// Palm Zire 72: a PXA27x with 32 MB of RAM and its ROM as flash that refuses
// writes, a WM9712L codec whose digitiser is the touch screen (pen-down on
// GPIO 27), the power key on GPIO 0, and a writing area below the 320 x 320
// screen. The ROM also touches a small RAM window at 0x04090000.
#include "ac97dev_WM9712L.h"
#include "boardHelpers.h"
#include "device.h"
#include "keys.h"
#include "RAM.h"
#include "soc_GPIO.h"

#include <SDL.h>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <new>

static constexpr uint32_t WEIRD_BUS_BASE = 0x04090000;
static constexpr uint32_t WEIRD_BUS_SIZE = 64;

static constexpr int8_t GPIO_POWER_KEY = 0;  // low while pressed
static constexpr int8_t GPIO_PEN_DOWN = 27;
// Input levels the ROM expects: GPIO 14 is the SD card detect, low with a
// card in the slot.
static constexpr uint8_t GPIO_1 = 1;
static constexpr uint8_t GPIO_SD_DETECT = 14;
static constexpr uint8_t GPIO_37 = 37;

// Window pixels to the digitiser's raw panel values: X = 9 x + 320 grows to
// the right, Y = (475 - y) * 8 grows upwards from the writing area's bottom
// (row 475); the rows below it lift the pen.
static constexpr BoardPanelMap kPanel = {9, 320, -8, 475 * 8};

static ArmRam* mWeirdBusAccess;
static WM9712L* mWM9712L;

uint_fast8_t deviceGetSocRev(void)
{
    return 2;
}

uint32_t deviceGetRamSize(void)
{
    return 0x2000000;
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
    // Zero-filled, so that every run starts from the same contents.
    uint32_t* weird = new (std::nothrow) uint32_t[WEIRD_BUS_SIZE / sizeof(uint32_t)]();
    if (!weird) {
        fputs("Cannot init RAM4", stderr);
        abort();
    }
    mWeirdBusAccess = ramInit(sp->mem, WEIRD_BUS_BASE, WEIRD_BUS_SIZE, weird);

    mWM9712L = wm9712LInit(sp->ac97, sp->gpio, GPIO_PEN_DOWN);

    if (!keypadAddGpioKey(kp, SDLK_ESCAPE, GPIO_POWER_KEY, false)) {
        fputs("Cannot init power key\n", stderr);
        abort();
    }

    wm9712LsetAuxVoltage(mWM9712L, WM9712LauxPinBmon, BOARD_WM9712L_BATTERY_MV);

    socGpioSetState(sp->gpio, GPIO_1, true);
    socGpioSetState(sp->gpio, GPIO_SD_DETECT, !vsd);
    socGpioSetState(sp->gpio, GPIO_37, true);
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
