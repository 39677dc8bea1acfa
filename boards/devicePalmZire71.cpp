// Palm Zire 71: an OMAP with 16 MB of RAM and its ROM in one Strataflash
// chip, an ADS7846 touch-screen ADC on uWire, five hard keys in the 5 x 2 key
// matrix, and a writing area below the 320 x 320 screen.
#include "boardHelpers.h"
#include "device.h"
#include "keys.h"
#include "omapBoardHelpers.h"
#include "uwiredev_ADS7846.h"

#include <SDL.h>
#include <cstdint>
#include <cstdio>

static ArmRam* mWeirdBusAccess;
static Ads7846* mAds7846;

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
    return RomStrataFlash16x;
}

bool deviceHasGrafArea(void)
{
    return true;
}

void deviceSetup(SocPeriphs* sp, Keypad* kp, VSD* vsd, FILE*)
{
    const BoardGpioLevel levels[] = {{0, false}, {1, false}, {14, false}, {8, false},
                                     {OMAP_BOARD_GPIO_SD_DETECT, !vsd}, {18, false}};
    mAds7846 = omapBoardAdsSetup(sp, kp, &mWeirdBusAccess, levels);
}

void devicePeriodic(uint32_t)
{
}

// No work on any turn.
uint32_t devicePeriodicMask(void)
{
    return ~0u;
}

// X falls from 3570 at the left edge, 8.75 a pixel; Y rises from 274 at the
// top, 7.9 a pixel.
void deviceTouch(int x, int y)
{
    const OmapBoardAdsPen pen = omapBoardAdsPen(x, y, 3570 + 175 * int64_t(x) / -20, 274 + 158 * int64_t(y) / 20);
    ads7846penInput(mAds7846, pen.x, pen.y, pen.z);
}

void deviceKey(uint32_t, bool)
{
}
