// Sony TG50: a PXA25x with 17 MB of RAM and its ROM as flash that refuses
// writes, an AD7873 touch-screen ADC on SSP1 (PENIRQ on GPIO 9), an AK4534
// audio codec and an AN32502A on I2C, the keyboard and GPIO microcontroller
// whose 8 x 8 matrix is the thumb keyboard (interrupt on GPIO 14), a Memory
// Stick controller with no stick, a 1 KB SRAM window at 0xAC000000 and the
// power key on GPIO 0.
#include "boardHelpers.h"
#include "device.h"
#include "i2cdev_AN32502A.h"
#include "i2sdev_AK4534.h"
#include "keys.h"
#include "mmiodev_MemoryStickController.h"
#include "mmiodev_TG50uc.h"
#include "RAM.h"
#include "soc_GPIO.h"
#include "sspdev_AD7873.h"

#include <SDL.h>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <new>

static constexpr int8_t GPIO_PEN_INT = 9;
static constexpr int8_t GPIO_UC_INT = 14;
static constexpr BoardGpioKey POWER_KEY[] = {{SDLK_ESCAPE, 0, "Cannot init power key\n"}};
static constexpr BoardGpioLevel GPIO_LEVELS[] = {{1, true}, {3, true}, {7, true}, {10, true}, {13, true}};

static constexpr uint32_t MS_CONTROLLER_BASE = 0x14000000;
static constexpr uint32_t UNKNOWN_SRAM_BASE = 0xAC000000;
static constexpr uint32_t UNKNOWN_SRAM_SIZE = 1024;

static constexpr uint16_t BATTERY_MV = 4200;

// Window pixels to the panel's raw values: both axes fall from 3200 at the
// top-left corner in steps of 10, so pixels past 320 come out negative (pen
// up), as do those that would leave the 16-bit range. The AD7873 reports the panel's X on its Y channel and the other way
// round.
static constexpr int32_t TOUCH_ORIGIN = 3200, TOUCH_SCALE = 10;

static constexpr uint32_t PERIOD_ADC = 0x7FFF;

// The thumb keyboard: the microcontroller's port-2 matrix, row-major by row
// and column; 0 where no key sits.
static constexpr uint32_t keyMap[64] = {
    SDLK_ESCAPE, SDLK_F1,     SDLK_F2,     0,           SDLK_F3,      0,        SDLK_F4,     SDLK_F5,
    SDLK_PAGEUP, SDLK_PAGEDOWN, SDLK_HOME, SDLK_END,    0,            SDLK_F11, SDLK_BACKQUOTE, 0,
    SDLK_q,      SDLK_CAPSLOCK, SDLK_w,    SDLK_e,      SDLK_r,       SDLK_t,   SDLK_h,      0,
    SDLK_y,      SDLK_TAB,    SDLK_u,      SDLK_i,      SDLK_o,       SDLK_p,   SDLK_j,      0,
    SDLK_a,      SDLK_LSHIFT, SDLK_s,      SDLK_d,      SDLK_f,       SDLK_g,   SDLK_k,      0,
    SDLK_z,      SDLK_LCTRL,  SDLK_x,      SDLK_c,      SDLK_v,       SDLK_b,   SDLK_l,      0,
    SDLK_n,      SDLK_F7,     SDLK_m,      SDLK_COMMA,  SDLK_PERIOD,  SDLK_UP,  SDLK_DOWN,   0,
    SDLK_SPACE,  SDLK_F9,     SDLK_UNDERSCORE, SDLK_LEFT, SDLK_RIGHT, SDLK_RETURN, SDLK_BACKSPACE, 0,
};

static Ad7873* mAd7873;
static AK4534* mAk4534;
static An32502A* mAn32502A;
static TG50uc* mUc;
static MemoryStickController* mMsc;
static ArmRam* mUnknownSram;

uint_fast8_t deviceGetSocRev(void)
{
    return 0;
}

uint32_t deviceGetRamSize(void)
{
    return 0x1100000;
}

enum RomChipType deviceGetRomMemType(void)
{
    return RomWriteError;
}

bool deviceHasGrafArea(void)
{
    return false;
}

void deviceSetup(SocPeriphs* sp, Keypad* kp, VSD*, FILE*)
{
    mAd7873 = ad7873Init(sp->ssp, sp->gpio, GPIO_PEN_INT);
    mAk4534 = ak4534Init(sp->i2c, sp->i2s, sp->gpio);
    mAn32502A = an32502aInit(sp->i2c);
    mUc = tg50ucInit(sp->mem, sp->gpio, GPIO_UC_INT, keyMap);
    mMsc = msCtrlrInit(sp->mem, MS_CONTROLLER_BASE);

    // Zero-filled, so that every run starts from the same contents.
    uint32_t* sram = new (std::nothrow) uint32_t[UNKNOWN_SRAM_SIZE / sizeof(uint32_t)]();
    if (!sram) {
        fputs("Cannot init RAM4", stderr);
        abort();
    }
    mUnknownSram = ramInit(sp->mem, UNKNOWN_SRAM_BASE, UNKNOWN_SRAM_SIZE, sram);

    boardAddGpioKeys(kp, POWER_KEY);
    boardSetGpioLevels(sp->gpio, GPIO_LEVELS);

    ad7873setVbatt(mAd7873, BATTERY_MV);
}

void devicePeriodic(uint32_t cycles)
{
    if (!(cycles & PERIOD_ADC))
        ad7873Periodic(mAd7873);
}

uint32_t devicePeriodicMask(void)
{
    return PERIOD_ADC;
}

void deviceTouch(int x, int y)
{
    if (x < 0 || y < 0) {
        ad7873PenInput(mAd7873, -1, -1);
        return;
    }
    ad7873PenInput(mAd7873, boardPanelValue(x, -TOUCH_SCALE, TOUCH_ORIGIN),
                   boardPanelValue(y, -TOUCH_SCALE, TOUCH_ORIGIN));
}

// Every key goes to the microcontroller's matrix; the keypad model sees it
// afterwards too, so Escape is also the power key.
void deviceKey(uint32_t key, bool down)
{
    tg50ucSetKeyPressed(mUc, key, down);
}
