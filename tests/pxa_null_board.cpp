/*
 * Answers the device entry points from one global object, read afresh on each call, so a test
 * alters the board by assigning its fields; a hook left empty is skipped.
 */
#include "pxa_null_board.h"

// The test programs build this board once per revision.
#ifndef NULL_BOARD_SOC_REV
#define NULL_BOARD_SOC_REV 0
#endif

// Assignments last for the whole process, so a test's hooks stay set until replaced.
NullBoard nullBoard;

uint_fast8_t deviceGetSocRev(void)
{
    return NULL_BOARD_SOC_REV;
}

uint32_t deviceGetRamSize(void)
{
    return nullBoard.ramSize;
}

enum RomChipType deviceGetRomMemType(void)
{
    return RomWriteError;
}

bool deviceHasGrafArea(void)
{
    return nullBoard.grafArea;
}

void deviceSetup(SocPeriphs* sp, Keypad* kp, VSD* vsd, FILE*)
{
    if (nullBoard.setup)
        nullBoard.setup(sp, kp, vsd);
}

void devicePeriodic(uint32_t cycles)
{
    // A mask of 0xFF passes cycles 0x100 and 0x200 but not 0x180; the default 0 passes every call.
    if (!(cycles & nullBoard.periodicMask) && nullBoard.periodic)
        nullBoard.periodic(cycles);
}

uint32_t devicePeriodicMask(void)
{
    return nullBoard.periodicMask;
}

void deviceTouch(int x, int y)
{
    if (nullBoard.touch)
        nullBoard.touch(x, y);
}

void deviceKey(uint32_t key, bool down)
{
    if (nullBoard.key)
        nullBoard.key(key, down);
}
