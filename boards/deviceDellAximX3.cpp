// Dell Axim X3: a PXA26x with 64 MB of RAM and its ROM in two interleaved
// Strataflash chips, a second 32 MB flash bank at 0x04000000, a WM9705 codec
// whose digitiser is the touch screen, a W86L488 SD host at 0x0C000000
// sharing the card with the SoC's MMC host, the CPLD's control latch at
// 0x08000000, and fifteen hard keys, each on a GPIO of its own.
#include "ac97dev_WM9705.h"
#include "boardHelpers.h"
#include "device.h"
#include "keys.h"
#include "mmiodev_AximX3cpld.h"
#include "mmiodev_W86L488.h"
#include "ROM.h"
#include "soc_GPIO.h"

#include <SDL.h>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>

static constexpr uint32_t SECOND_FLASH_BASE = 0x04000000;
static constexpr uint32_t SECOND_FLASH_SIZE = 0x2000000;
static constexpr uint8_t FLASH_ERASED = 0xFF;

static constexpr int GPIO_SD_INT = 8;
static constexpr BoardGpioLevel GPIO_LEVELS[] = {{1, true},  {5, true},  {58, true}, {59, true},
                                                 {60, true}, {61, true}, {62, true}, {63, true}};

struct AuxInput {
    WM9705auxPin pin;
    uint32_t mV;
};

static constexpr AuxInput AUX_INPUTS[] = {
    {WM9705auxPinBmon, 1400},
    {WM9705auxPinAux, 1200},
    {WM9705auxPinPhone, 1900},
};

struct GpioKey {
    uint32_t sdlKey;
    int8_t gpio;
    bool activeHigh;
    const char* failure;
};

// The power key pulls its line low; the others drive theirs high. F5 stands
// for two keys at once.
static constexpr GpioKey GPIO_KEYS[] = {
    {SDLK_ESCAPE, 0, false, "Cannot init power key\n"},
    {SDLK_F1, 13, true, "Cannot init mini key L (voice rec)\n"},
    {SDLK_F2, 3, true, "Cannot init hardkey 1 (calendar)\n"},
    {SDLK_F3, 2, true, "Cannot init hardkey 2 (contacts)\n"},
    {SDLK_F4, 4, true, "Cannot init hardkey 3 (inbox)\n"},
    {SDLK_F5, 11, true, "Cannot init hardkey 4 (home)\n"},
    {SDLK_F5, 9, true, "Cannot init mini key R (wireless/media)\n"},
    {SDLK_PAGEUP, 16, true, "Cannot init hardkey jog up\n"},
    {SDLK_PAGEDOWN, 23, true, "Cannot init hardkey jog down\n"},
    {SDLK_HOME, 22, true, "Cannot init hardkey jog select\n"},
    {SDLK_DOWN, 84, true, "Cannot init down key\n"},
    {SDLK_UP, 82, true, "Cannot init up key\n"},
    {SDLK_LEFT, 85, true, "Cannot init left key\n"},
    {SDLK_RIGHT, 81, true, "Cannot init right key\n"},
    {SDLK_RETURN, 83, true, "Cannot init select key\n"},
};

// Window pixels to the digitiser's raw panel values: both axes fall from the
// top-left corner, X from 3930 in steps of 15, Y from 3864 in steps of 11.
static constexpr int32_t TOUCH_X_ORIGIN = 3930, TOUCH_X_SCALE = 15;
static constexpr int32_t TOUCH_Y_ORIGIN = 3864, TOUCH_Y_SCALE = 11;

static constexpr uint32_t PERIOD_CODEC = 0x7F;

static ArmRom* mSecondFlashChip;
static WM9705* mWM9705;
static W86L488* mW86L488;
static AximX3cpld* mCPLD;

uint_fast8_t deviceGetSocRev(void)
{
    return 1;
}

uint32_t deviceGetRamSize(void)
{
    return 0x4000000;
}

enum RomChipType deviceGetRomMemType(void)
{
    return RomStrataflash16x2x;
}

bool deviceHasGrafArea(void)
{
    return false;
}

void deviceSetup(SocPeriphs* sp, Keypad* kp, VSD* vsd, FILE*)
{
    // The second bank starts erased, as the flash leaves the factory.
    uint32_t* flash = new (std::nothrow) uint32_t[SECOND_FLASH_SIZE / sizeof(uint32_t)];
    if (!flash) {
        fputs("Cannot init axim's second flash chip", stderr);
        abort();
    }
    memset(flash, FLASH_ERASED, SECOND_FLASH_SIZE);
    void* pieces[] = {flash};
    const uint32_t sizes[] = {SECOND_FLASH_SIZE};
    mSecondFlashChip = romInit(sp->mem, SECOND_FLASH_BASE, pieces, sizes, 1, RomStrataflash16x2x);

    mWM9705 = wm9705Init(sp->ac97);
    mW86L488 = w86l488init(sp->mem, sp->gpio, W86L488_BASE_AXIM, vsd, GPIO_SD_INT);
    mCPLD = aximX3cpldInit(sp->mem);

    for (const GpioKey& k : GPIO_KEYS) {
        if (!keypadAddGpioKey(kp, k.sdlKey, k.gpio, k.activeHigh)) {
            fputs(k.failure, stderr);
            abort();
        }
    }

    boardSetGpioLevels(sp->gpio, GPIO_LEVELS);

    for (const AuxInput& a : AUX_INPUTS)
        wm9705setAuxVoltage(mWM9705, a.pin, a.mV);
}

void devicePeriodic(uint32_t cycles)
{
    if (!(cycles & PERIOD_CODEC))
        wm9705periodic(mWM9705);
}

uint32_t devicePeriodicMask(void)
{
    return PERIOD_CODEC;
}

// Right of or below the panel the mapping goes negative, which lifts the pen.
void deviceTouch(int x, int y)
{
    const int16_t panelX = boardPanelValue(x, -TOUCH_X_SCALE, TOUCH_X_ORIGIN);
    const int16_t panelY = boardPanelValue(y, -TOUCH_Y_SCALE, TOUCH_Y_ORIGIN);
    if (panelX < 0 || panelY < 0)
        wm9705setPen(mWM9705, -1, -1, 0);
    else
        wm9705setPen(mWM9705, panelX, panelY, BOARD_PEN_PRESSURE);
}

void deviceKey(uint32_t, bool)
{
}
