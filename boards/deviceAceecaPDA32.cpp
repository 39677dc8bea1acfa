// Aceeca PDA32: an S3C2440 with 64 MB of RAM that boots from a 128 MB
// large-page NAND flash, eight hard keys on GPIOs, and no writing area: the
// whole screen is touch screen, read through the SoC's own ADC.
#include "boardHelpers.h"
#include "device.h"
#include "nand.h"
#include "s3c24xxBoard.h"
#include "socS3C24xx.h"

#include <SDL.h>
#include <cstdint>
#include <cstdio>

// 2112-byte pages (64 spare bytes), 64 pages a block, reads confirmed by a
// second command; two column and two row address cycles.
static constexpr NandSpecs nandSpecs = {
    .bytesPerPage = 2112,
    .blocksPerDevice = 1024,
    .pagesPerBlockLg2 = 6,
    .flags = NAND_HAS_SECOND_READ_CMD,
    .devIdLen = 5,
    .devId = {0xEC, 0xF1, 0x00, 0x95, 0x40},
};

// The boot block is two pages' main areas; the chip takes a second column
// byte and the read confirm command.
static constexpr uint32_t BOOT_PARAMS = BOOTLOAD_EXTRA_COL_ADDR | BOOTLOAD_EXTRA_READ_CMD | 2048;

// GPIO 162 is the NCON boot strap (a large-page chip), GPG13-15 (125-127) the
// NAND controller's other straps.
static constexpr BoardGpioLevel kFixedLevels[] = {{162, true}, {125, true}, {126, false}, {127, false},
                                                  {39, true},  {120, true}, {153, true}};

// The power and reset keys drive their lines high, the others pull theirs
// low.
static constexpr BoardGpioKey kKeys[] = {
    {SDLK_ESCAPE, 96, "Cannot init power key\n", true},
    {SDLK_F1, 97, "Cannot init hardkey1 (brightness)\n"},
    {SDLK_UP, 98, "Cannot init up key\n"},
    {SDLK_DOWN, 99, "Cannot init down key\n"},
    {SDLK_LEFT, 102, "Cannot init left key\n"},
    {SDLK_RIGHT, 103, "Cannot init right key\n"},
    {SDLK_RETURN, 112, "Cannot init select key\n"},
    {SDLK_F12, 113, "Cannot init reset key\n", true},
};

static constexpr uint16_t BATTERY_MV = 1281;

// Window pixels to the touch panel: X = 2 x + 85 grows to the right, Y =
// 780 - 1.4 y falls from the top row and goes negative (pen up) at row 558.
static constexpr S3cPanelMap kPanel = {20, 85, -14, 780};

static NAND* mNand;
static S3C24xxAdc* mAdc;
static ArmRam* mWeirdBusAccess;

static void pda32nandPrvReady(void* userData, bool ready)
{
    s3cBoardNandReady(static_cast<SocGpio*>(userData), ready);
}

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
    return RomWriteIgnore;
}

bool deviceHasGrafArea(void)
{
    return false;
}

void deviceSetup(SocPeriphs* sp, Keypad* kp, VSD*, FILE* nandFile)
{
    const S3cBoardUnits u =
        s3cBoardSetup(sp, kp, nandFile, {&nandSpecs, pda32nandPrvReady, kFixedLevels, kKeys, BATTERY_MV, BOOT_PARAMS});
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
