// Palm Tungsten T3: a PXA26x with 64 MB of RAM and its ROM in one Strataflash
// chip, a TSC2101 touch-screen and audio controller on SSP1 (chip select on
// GPIO 24, PINTDAV on GPIO 37), a TPS65010 power manager on I2C, a W86L488 SD
// host on the static memory bus sharing the card with the SoC's MMC host, the
// hot-sync button on GPIO 12 and the other hard keys in a 5 x 3 matrix.
#include "boardHelpers.h"
#include "device.h"
#include "i2cdev_TPS65010.h"
#include "keys.h"
#include "mmiodev_W86L488.h"
#include "soc_GPIO.h"
#include "sspdev_TSC210x.h"

#include <SDL.h>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <iterator>

static constexpr int8_t GPIO_TSC_CS = 24;
static constexpr int8_t GPIO_TSC_PINTDAV = 37;
static constexpr int GPIO_SD_INT = 8;
static constexpr int8_t GPIO_HOTSYNC = 12;  // low while pressed

// GPIO 2 is the SD card detect, low with a card in the slot.
static constexpr uint8_t GPIO_SD_DETECT = 2;

static constexpr uint_fast16_t BATTERY_MV = 4100;

// The key matrix: the ROM drives the columns and reads the rows.
static constexpr int8_t MATRIX_COLS[] = {0, 10, 11};
static constexpr int8_t MATRIX_ROWS[] = {19, 20, 21, 22, 33};

static constexpr BoardMatrixKey MATRIX_KEYS[] = {
    {SDLK_F1, 4, 0, "Cannot init hardkey1 (datebook)\n"},
    {SDLK_F2, 0, 0, "Cannot init hardkey2 (address)\n"},
    {SDLK_F3, 2, 2, "Cannot init hardkey3 (ToDo)\n"},
    {SDLK_F4, 1, 2, "Cannot init hardkey4 (Memos)\n"},
    {SDLK_F5, 3, 0, "Cannot init hardkey5 (Voice Rec)\n"},
    {SDLK_DOWN, 0, 1, "Cannot init down key\n"},
    {SDLK_UP, 4, 1, "Cannot init up key\n"},
    {SDLK_LEFT, 1, 1, "Cannot init left key\n"},
    {SDLK_RIGHT, 2, 1, "Cannot init right key\n"},
    {SDLK_RETURN, 3, 2, "Cannot init select key\n"},
};

// Window pixels to the panel's raw values: both axes run from the screen's
// bottom-right corner, X from 300 in steps of 10.7, Y from 153 in steps of 7.6.
// Division truncates toward zero, so x = 320 still maps to 290; right of or
// below the panel the values go negative, which lifts the pen.
static constexpr int32_t TOUCH_X_RIGHT = 319, TOUCH_X_MUL = 107, TOUCH_X_DIV = 10, TOUCH_X_OFFSET = 300;
static constexpr int32_t TOUCH_Y_BOTTOM = 479, TOUCH_Y_MUL = 76, TOUCH_Y_DIV = 10, TOUCH_Y_OFFSET = 153;

static constexpr uint32_t PERIOD_TSC = 0x7FFF;

static Tsc210x* mTsc2101;
static Tps65010* mTps65010;
static W86L488* mW86L488;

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
    return RomStrataFlash16x;
}

bool deviceHasGrafArea(void)
{
    return false;
}

void deviceSetup(SocPeriphs* sp, Keypad* kp, VSD* vsd, FILE*)
{
    mTsc2101 = tsc210xInitSsp(sp->ssp, sp->gpio, GPIO_TSC_CS, GPIO_TSC_PINTDAV, TscType2101);
    mTps65010 = tps65010Init(sp->i2c);
    mW86L488 = w86l488init(sp->mem, sp->gpio, W86L488_BASE_T3, vsd, GPIO_SD_INT);

    // Input levels the ROM expects.
    const BoardGpioLevel levels[] = {{1, true}, {GPIO_SD_DETECT, !vsd}, {3, true}, {12, true}, {14, true}};
    boardSetGpioLevels(sp->gpio, levels);

    tsc210xSetExtAdc(mTsc2101, TscExternalAdcBat1, BATTERY_MV);

    static constexpr BoardGpioKey HOTSYNC[] = {{SDLK_HOME, GPIO_HOTSYNC, "Cannot init hotsync button"}};
    boardAddGpioKeys(kp, HOTSYNC);

    bool ok = true;
    for (unsigned i = 0; i < std::size(MATRIX_COLS); i++)
        ok = ok && keypadDefineCol(kp, i, MATRIX_COLS[i]);
    boardNeed(ok, "Cannot init keypad cols");
    for (unsigned i = 0; i < std::size(MATRIX_ROWS); i++)
        ok = ok && keypadDefineRow(kp, i, MATRIX_ROWS[i]);
    boardNeed(ok, "Cannot init keypad rows");

    boardAddMatrixKeys(kp, MATRIX_KEYS);
}

void devicePeriodic(uint32_t cycles)
{
    if (!(cycles & PERIOD_TSC))
        tsc210xPeriodic(mTsc2101);
}

uint32_t devicePeriodicMask(void)
{
    return PERIOD_TSC;
}

void deviceTouch(int x, int y)
{
    const int16_t panelX = boardPanelOf(x, (TOUCH_X_RIGHT - int64_t(x)) * TOUCH_X_MUL / TOUCH_X_DIV + TOUCH_X_OFFSET);
    const int16_t panelY = boardPanelOf(y, (TOUCH_Y_BOTTOM - int64_t(y)) * TOUCH_Y_MUL / TOUCH_Y_DIV + TOUCH_Y_OFFSET);
    tsc210xPenInput(mTsc2101, panelX, panelY);
}

void deviceKey(uint32_t, bool)
{
}
