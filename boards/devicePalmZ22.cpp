// Palm Z22: an S3C2410 with 16 MB of RAM that boots from a 32 MB small-page
// NAND flash, eight hard keys on GPIOs that pull them low, and a writing area
// below the 160 x 160 screen, read with it through the SoC's own ADC. The
// wiring is the S3C24xx boards' (s3c24xxBoard.cpp) with the values below.
#include "boardHelpers.h"
#include "device.h"
#include "s3c24xxBoard.h"

#include <SDL.h>
#include <cstdint>

static constexpr NandSpecs nandSpecs = BOARD_NAND_SMALL_PAGE_32MB;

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

static void z22nandPrvReady(void* userData, bool ready)
{
    s3cBoardNandReady(static_cast<SocGpio*>(userData), ready);
}

// Window pixels to the touch panel: X = 200 + 3.8 x grows to the right, Y =
// 880 - 3.4 y falls from the top row and goes negative (pen up) at row 260,
// below the window.
const S3cBoardWiring s3cBoardWiring = {
    &nandSpecs, z22nandPrvReady, kFixedLevels, kKeys, BATTERY_MV, BOOT_PARAMS, {38, 200, -34, 880},
};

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
