// Palm Tungsten E2: a PXA25x with 32 MB of RAM and its ROM as flash that
// refuses writes, a WM9712L codec whose digitiser is the touch screen
// (pen-down on GPIO 50), a small-page NAND flash straight on the memory bus
// (ready line on GPIO 79), ten hardware keys on GPIOs, and a writing area
// below the 320 x 320 screen.
#include "ac97dev_WM9712L.h"
#include "boardHelpers.h"
#include "device.h"
#include "mmiodev_DirectNAND.h"
#include "nand.h"
#include "soc_GPIO.h"

#include <SDL.h>
#include <cstdint>
#include <cstdio>

static constexpr int8_t GPIO_PEN_DOWN = 50;

// The NAND's data bus at 0x04000000, its command latch on address bit 1 and
// its address latch on bit 2; bit 0 and bits 3-23 are not decoded.
static constexpr uint32_t NAND_DATA = 0x04000000;
static constexpr uint32_t NAND_CLE = 0x04000002;
static constexpr uint32_t NAND_ALE = 0x04000004;
static constexpr uint32_t NAND_IGNORED_BITS = 0x00FFFFF9;
static constexpr int GPIO_NAND_READY = 79;

// A 32 MB small-page chip.
static constexpr NandSpecs nandSpecs = BOARD_NAND_SMALL_PAGE_32MB;

static constexpr BoardGpioKey kKeys[] = {
    {SDLK_F1, 11, "Cannot init hardkey1 (datebook)\n"},
    {SDLK_F2, 13, "Cannot init hardkey2 (address)\n"},
    {SDLK_F3, 7, "Cannot init hardkey3 (ToDo)\n"},
    {SDLK_F4, 5, "Cannot init hardkey4 (Memos)\n"},
    {SDLK_DOWN, 21, "Cannot init down key\n"},
    {SDLK_UP, 22, "Cannot init up key\n"},
    {SDLK_LEFT, 19, "Cannot init left key\n"},
    {SDLK_RIGHT, 20, "Cannot init right key\n"},
    {SDLK_RETURN, 14, "Cannot init select key\n"},
    {SDLK_ESCAPE, 2, "Cannot init power key\n"},
};

// Input levels the ROM expects; GPIO 10 is the SD card detect, low with a
// card in the slot.
static constexpr BoardGpioLevel kFixedLevels[] = {{1, true}, {4, true}, {40, true}, {12, false}, {52, true}};
static constexpr uint8_t GPIO_SD_DETECT = 10;

// Window pixels to the digitiser's raw panel values: both grow from the
// screen's top left corner, X = 11 x + 310 and Y = 8 y + 280.
static constexpr BoardPanelMap kPanel = {11, 310, 8, 280};

static WM9712L* mWM9712L;
static DirectNAND* mNand;

uint_fast8_t deviceGetSocRev(void)
{
    return 0;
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

void deviceSetup(SocPeriphs* sp, Keypad* kp, VSD* vsd, FILE* nandFile)
{
    mWM9712L = wm9712LInit(sp->ac97, sp->gpio, GPIO_PEN_DOWN);
    mNand = directNandInit(sp->mem, NAND_CLE, NAND_ALE, NAND_DATA, NAND_IGNORED_BITS, sp->gpio, GPIO_NAND_READY,
                           &nandSpecs, nandFile);
    boardAddGpioKeys(kp, kKeys);
    boardSetGpioLevels(sp->gpio, kFixedLevels);
    wm9712LsetAuxVoltage(mWM9712L, WM9712LauxPinBmon, BOARD_WM9712L_BATTERY_MV);
    socGpioSetState(sp->gpio, GPIO_SD_DETECT, !vsd);
}

void devicePeriodic(uint32_t cycles)
{
    if (!(cycles & BOARD_PERIOD_CODEC))
        wm9712Lperiodic(mWM9712L);
    if (!(cycles & BOARD_PERIOD_NAND))
        directNandPeriodic(mNand);
}

uint32_t devicePeriodicMask(void)
{
    return BOARD_PERIOD_CODEC & BOARD_PERIOD_NAND;
}

void deviceTouch(int x, int y)
{
    wm9712LsetPen(mWM9712L, boardPanelX(kPanel, x), boardPanelY(kPanel, y), BOARD_PEN_PRESSURE);
}

void deviceKey(uint32_t, bool)
{
}
