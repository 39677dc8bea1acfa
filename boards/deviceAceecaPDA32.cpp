// Aceeca PDA32: an S3C2440 with 64 MB of RAM that boots from a 128 MB
// large-page NAND flash, eight hard keys on GPIOs, and no writing area: the
// whole screen is touch screen, read through the SoC's own ADC. The wiring
// is the S3C24xx boards' (s3c24xxBoard.cpp) with the values below.
#include "boardHelpers.h"
#include "device.h"
#include "s3c24xxBoard.h"
#include "socS3C24xx.h"

#include <SDL.h>
#include <cstdint>

static constexpr NandSpecs nandSpecs = BOARD_NAND_LARGE_PAGE_128MB;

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

static void pda32nandPrvReady(void* userData, bool ready)
{
    s3cBoardNandReady(static_cast<SocGpio*>(userData), ready);
}

// Window pixels to the touch panel: X = 85 + 2 x grows to the right, Y =
// 780 - 1.4 y falls from the top row and goes negative (pen up) at row 558.
const S3cBoardWiring s3cBoardWiring = {
    &nandSpecs, pda32nandPrvReady, kFixedLevels, kKeys, BATTERY_MV, BOOT_PARAMS, {20, 85, -14, 780},
};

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
