/*
 * Implements the device functions for a board without peripherals of its own. They forward to the
 * matching function in s3cNullBoard, skipping one that is empty, or return a value from that
 * object or a constant. The NAND helpers choose geometry and boot flags by chip revision. A
 * program build also creates that chip and boots from it before the setup hook runs.
 */
#include "s3c_null_board.h"

#include "socS3C24xx.h"
#include "soc_GPIO.h"

// The test programs build this board once per chip.
#ifndef NULL_BOARD_SOC_REV
#define NULL_BOARD_SOC_REV 1
#endif

static constexpr uint8_t NAND_READY_GPIO = 161;

S3cNullBoard s3cNullBoard;

static constexpr NandSpecs kNandSpecs[2] = {
    {528, 64, 5, NAND_FLAG_SAMSUNG_ADDRESSED_VIA_AREAS, 2, {0xEC, 0x75}},
    {2112, 16, 6, NAND_HAS_SECOND_READ_CMD, 5, {0xEC, 0xF1, 0x00, 0x95, 0x40}},
};

const NandSpecs& s3cNullNandSpecs(uint8_t socRev)
{
    // The comparison is the index: revision 1 gives entry 1 with 2112-byte pages, other values
    // give entry 0.
    return kNandSpecs[socRev == 1];
}

uint32_t s3cNullNandBytes(uint8_t socRev)
{
    const NandSpecs& s = s3cNullNandSpecs(socRev);
    // Revision 1 gives 2112 * (16 << 6) = 2162688 bytes, the others 528 * (64 << 5) = 1081344; the
    // pages' spare bytes are included.
    return s.bytesPerPage * (s.blocksPerDevice << s.pagesPerBlockLg2);
}

uint32_t s3cNullBootParams(uint8_t socRev)
{
    return socRev == 1 ? BOOTLOAD_EXTRA_COL_ADDR | BOOTLOAD_EXTRA_READ_CMD | 2048 : 512;
}

static void s3cNullPrvNandReady(void* userData, bool ready)
{
    socGpioSetState(static_cast<SocGpio*>(userData), NAND_READY_GPIO, ready);
}

NAND* s3cNullBoardNand(SocPeriphs* sp, FILE* nandFile, uint8_t socRev)
{
    return nandInit(nandFile, &s3cNullNandSpecs(socRev), s3cNullPrvNandReady, sp->gpio);
}

uint_fast8_t deviceGetSocRev(void)
{
    return NULL_BOARD_SOC_REV;
}

uint32_t deviceGetRamSize(void)
{
    return s3cNullBoard.ramSize;
}

enum RomChipType deviceGetRomMemType(void)
{
    return RomWriteIgnore;
}

bool deviceHasGrafArea(void)
{
    return s3cNullBoard.grafArea;
}

void deviceSetup(SocPeriphs* sp, Keypad* kp, VSD* vsd, FILE* nandFile)
{
#ifdef S3C_NULL_PROGRAM
    NAND* nand = s3cNullBoardNand(sp, nandFile, NULL_BOARD_SOC_REV);
    socBootload(sp->soc, s3cNullBootParams(NULL_BOARD_SOC_REV), nand);
    sp->nand = nand;
#endif
    if (s3cNullBoard.setup)
        s3cNullBoard.setup(sp, kp, vsd, nandFile);
}

void devicePeriodic(uint32_t cycles)
{
    if (s3cNullBoard.periodic)
        s3cNullBoard.periodic(cycles);
}

void deviceTouch(int x, int y)
{
    if (s3cNullBoard.touch)
        s3cNullBoard.touch(x, y);
}

void deviceKey(uint32_t key, bool down)
{
    if (s3cNullBoard.key)
        s3cNullBoard.key(key, down);
}
