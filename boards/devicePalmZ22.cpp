// Palm Z22: an S3C2410 with 16 MB of RAM that boots from a 32 MB small-page
// NAND flash, eight hard keys on GPIOs that pull them low, and a writing area
// below the 160 x 160 screen, read with it through the SoC's own ADC.
#include "boardHelpers.h"
#include "device.h"
#include "nand.h"
#include "s3c24xxBoard.h"
#include "socS3C24xx.h"

#include <SDL.h>
#include <cstdint>
#include <cstdio>

// 528-byte pages (16 spare bytes) read in areas, 32 pages a block; one
// column and two row address cycles.
static constexpr NandSpecs nandSpecs = {
    .bytesPerPage = 528,
    .blocksPerDevice = 2048,
    .pagesPerBlockLg2 = 5,
    .flags = NAND_FLAG_SAMSUNG_ADDRESSED_VIA_AREAS,
    .devIdLen = 2,
    .devId = {0xEC, 0x75},
};

// The boot block is eight pages' main areas.
static constexpr uint32_t BOOT_PARAMS = 512;

static constexpr BoardGpioLevel kFixedLevels[] = {{113, false}};

static constexpr BoardGpioKey kKeys[] = {
    {SDLK_F1, 98, "Cannot init hardkey1 (datebook)\n"},
    {SDLK_F2, 97, "Cannot init hardkey2 (address)\n"},
    {SDLK_DOWN, 101, "Cannot init down key\n"},
    {SDLK_UP, 100, "Cannot init up key\n"},
    {SDLK_LEFT, 102, "Cannot init left key\n"},
    {SDLK_RIGHT, 103, "Cannot init right key\n"},
    {SDLK_RETURN, 99, "Cannot init select key\n"},
    {SDLK_ESCAPE, 96, "Cannot init power key\n"},
};

static constexpr uint16_t BATTERY_MV = 3075;

// Window pixels to the touch panel: X = 3.8 x + 200 grows to the right, Y =
// 880 - 3.4 y falls from the top row and goes negative (pen up) at row 260,
// below the window.
static constexpr S3cPanelMap kPanel = {38, 200, -34, 880};

static NAND* mNand;
static S3C24xxAdc* mAdc;
static ArmRam* mWeirdBusAccess;

static void z22nandPrvReady(void* userData, bool ready)
{
    s3cBoardNandReady(static_cast<SocGpio*>(userData), ready);
}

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
    return RomWriteIgnore;
}

bool deviceHasGrafArea(void)
{
    return true;
}

void deviceSetup(SocPeriphs* sp, Keypad* kp, VSD*, FILE* nandFile)
{
    const S3cBoardUnits u =
        s3cBoardSetup(sp, kp, nandFile, {&nandSpecs, z22nandPrvReady, kFixedLevels, kKeys, BATTERY_MV, BOOT_PARAMS});
    mNand = u.nand;
    mAdc = u.adc;
    mWeirdBusAccess = u.weirdBusAccess;
}

void devicePeriodic(uint32_t)
{
}

void deviceTouch(int x, int y)
{
    s3cBoardTouch(mAdc, kPanel, x, y);
}

void deviceKey(uint32_t, bool)
{
}
