// Palm Zire 21: an OMAP with 8 MB of RAM and its ROM in flash that ignores
// writes, an ADS7846 touch-screen ADC on uWire, five hard keys in the 5 x 2 key
// matrix, and a writing area below the 160 x 160 screen.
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
    return 0x800000;
}

enum RomChipType deviceGetRomMemType(void)
{
    return RomWriteIgnore;
}

bool deviceHasGrafArea(void)
{
    return true;
}

void deviceSetup(SocPeriphs* sp, Keypad* kp, VSD* vsd, FILE*)
{
    const BoardGpioLevel levels[] = {{0, false}, {1, false}, {8, false}, {14, false}, {18, false},
                                     {OMAP_BOARD_GPIO_SD_DETECT, !vsd}};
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

// X falls from 3570 at the left edge, 17.5 a pixel; Y falls from 3750 at the
// top, 15.8 a pixel.
void deviceTouch(int x, int y)
{
    const OmapBoardAdsPen pen =
        omapBoardAdsPen(x, y, 3570 + 175 * int64_t(x) / -10, 3750 + 158 * int64_t(y) / -10);
    ads7846penInput(mAds7846, pen.x, pen.y, pen.z);
}

void deviceKey(uint32_t, bool)
{
}
