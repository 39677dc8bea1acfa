// Palm Tungsten E: an OMAP with 32 MB of RAM and its ROM in one Strataflash
// chip, a TSC2102 touch-screen and audio controller on uWire, ten hard keys
// in the 5 x 2 key matrix, and a writing area below the 320 x 320 screen.
#include "boardHelpers.h"
#include "device.h"
#include "keys.h"
#include "omapBoardHelpers.h"
#include "sspdev_TSC210x.h"

#include <SDL.h>
#include <cstdint>
#include <cstdio>

static constexpr BoardMatrixKey kKeys[] = {
    {SDLK_F1, 0, 0, "Cannot init hardkey1\n"},
    {SDLK_F2, 1, 0, "Cannot init hardkey2\n"},
    {SDLK_F3, 2, 0, "Cannot init hardkey3\n"},
    {SDLK_F4, 3, 0, "Cannot init hardkey4\n"},
    {SDLK_ESCAPE, 4, 0, "Cannot init power key\n"},
    {SDLK_DOWN, 1, 1, "Cannot init down key\n"},
    {SDLK_UP, 2, 1, "Cannot init up key\n"},
    {SDLK_LEFT, 0, 1, "Cannot init left key\n"},
    {SDLK_RIGHT, 3, 1, "Cannot init right key\n"},
    {SDLK_RETURN, 4, 1, "Cannot init select key\n"},
};

static ArmRam* mWeirdBusAccess;
static Tsc210x* mTsc210x;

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
    return RomStrataFlash16x;
}

bool deviceHasGrafArea(void)
{
    return true;
}

void deviceSetup(SocPeriphs* sp, Keypad* kp, VSD* vsd, FILE*)
{
    const BoardGpioLevel levels[] = {{0, false}, {1, false}, {8, false}, {14, false}, {18, false},
                                     {OMAP_BOARD_GPIO_SD_DETECT, !vsd}};
    mTsc210x = omapBoardTscSetup(sp, kp, &mWeirdBusAccess, levels, kKeys);
}

void devicePeriodic(uint32_t cycles)
{
    if (!(cycles & OMAP_BOARD_PERIOD_TSC))
        tsc210xPeriodic(mTsc210x);
}

uint32_t devicePeriodicMask(void)
{
    return OMAP_BOARD_PERIOD_TSC;
}

// X falls from 966 at the left edge, 2.8 a pixel; Y rises from 31 at the top,
// 2.2 a pixel.
void deviceTouch(int x, int y)
{
    tsc210xPenInput(mTsc210x, omapBoardTscAxis(x, 966 - 28 * int64_t(x) / 10),
                    omapBoardTscAxis(y, 22 * int64_t(y) / 10 + 31));
}

void deviceKey(uint32_t, bool)
{
}
