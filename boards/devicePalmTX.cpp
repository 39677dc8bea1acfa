// Palm TX: a PXA27x with 32 MB of RAM and its ROM as flash that refuses
// writes, a WM9712L codec whose digitiser is the touch screen (pen-down on
// GPIO 39), a large-page NAND flash straight on the memory bus (ready line on
// GPIO 18), the no-RAM marker below the RAM bank's 96 MB boundary, the power
// key on GPIO 0 and the other buttons on the PXA27x keypad controller's
// matrix. No writing area: the 320 x 480 screen is all touch screen.
#include "ac97dev_WM9712L.h"
#include "boardHelpers.h"
#include "device.h"
#include "mmiodev_DirectNAND.h"
#include "mmiodev_TxNoramMarker.h"
#include "nand.h"
#include "pxa270_KPC.h"
#include "soc_GPIO.h"

#include <SDL.h>
#include <cstdint>
#include <cstdio>

static constexpr int8_t GPIO_PEN_DOWN = 39;
static constexpr int8_t GPIO_POWER_KEY = 0;  // low while pressed

// The NAND's command latch at 0x06000000, its address latch at 0x05000000
// and its data bus at 0x04000000; the low 24 address bits are not decoded.
static constexpr uint32_t NAND_CLE = 0x06000000;
static constexpr uint32_t NAND_ALE = 0x05000000;
static constexpr uint32_t NAND_DATA = 0x04000000;
static constexpr uint32_t NAND_IGNORED_BITS = 0x00FFFFFF;
static constexpr int GPIO_NAND_READY = 18;

// A 128 MB large-page chip.
static constexpr NandSpecs nandSpecs = BOARD_NAND_LARGE_PAGE_128MB;

// The keypad controller's matrix: the host key at each column and row, 0 for
// a contact no host key closes. Column 1 row 0 has no host key of its own.
static constexpr unsigned KPC_COLS = 3, KPC_ROWS = 4;
static constexpr uint32_t map[KPC_COLS][KPC_ROWS] = {
    {SDLK_ESCAPE, SDLK_F2, SDLK_UP, SDLK_RIGHT},
    {SDLK_F1, SDLK_F3, 0, 0},
    {SDLK_RETURN, SDLK_F4, SDLK_DOWN, SDLK_LEFT},
};

// Input levels the ROM expects; GPIO 14 is the SD card detect, low with a
// card in the slot.
static constexpr BoardGpioLevel kFixedLevels[] = {{0, true}, {1, true}, {10, true}, {37, true}, {90, true}};
static constexpr uint8_t GPIO_SD_DETECT = 14;

// Window pixels to the digitiser's raw panel values: X = 9 x + 320 grows to
// the right, Y = (475 - y) * 8 grows upwards from row 475; the screen's last
// four rows lift the pen.
static constexpr BoardPanelMap kPanel = {9, 320, -8, 475 * 8};

static PxaKpc* mKpc;
static DirectNAND* mNand;
static TxNoRamMarker* mNoRamMarker;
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
    return false;
}

void deviceSetup(SocPeriphs* sp, Keypad* kp, VSD* vsd, FILE* nandFile)
{
    mKpc = static_cast<PxaKpc*>(sp->kpc);
    mNand = directNandInit(sp->mem, NAND_CLE, NAND_ALE, NAND_DATA, NAND_IGNORED_BITS, sp->gpio, GPIO_NAND_READY,
                           &nandSpecs, nandFile);
    mNoRamMarker = txNoRamMarkerInit(sp->mem);
    mWM9712L = wm9712LInit(sp->ac97, sp->gpio, GPIO_PEN_DOWN);
    static constexpr BoardGpioKey kPowerKey[] = {{SDLK_ESCAPE, GPIO_POWER_KEY, "Cannot init power key\n"}};
    boardAddGpioKeys(kp, kPowerKey);
    wm9712LsetAuxVoltage(mWM9712L, WM9712LauxPinBmon, BOARD_WM9712L_BATTERY_MV);
    boardSetGpioLevels(sp->gpio, kFixedLevels);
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

// The first matrix contact, column by column, whose host key this is; the
// same event then reaches the GPIO keys too, so Escape is also the power key.
void deviceKey(uint32_t key, bool down)
{
    if (!key)
        return;
    for (unsigned col = 0; col < KPC_COLS; col++) {
        for (unsigned row = 0; row < KPC_ROWS; row++) {
            if (map[col][row] == key)
                return pxaKpcMatrixKeyChange(mKpc, row, col, down);
        }
    }
}
