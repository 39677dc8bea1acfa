// A PXA25x board for the display and DMA guest programs: 1 MB of RAM, a
// writing area below the screen, and nothing attached. The guest reports
// through a mailbox at the start of RAM: once word 0 holds MAILBOX_DONE the
// board prints the words after it on standard error ("mailbox" and sixteen
// hex words) and ends the program with status 0. With ORVEX_TEST_HOLD set in
// the environment it prints the line and keeps running instead, so that the
// window can be looked at; SIGTERM then ends it through SDL's quit event.
#include "device.h"
#include "mem.h"

#include <cstdio>
#include <cstdlib>

static constexpr uint32_t MAILBOX = 0xA0000000;
static constexpr uint32_t MAILBOX_DONE = 0x600D600D;
static constexpr unsigned MAILBOX_WORDS = 16;
static constexpr uint32_t POLL_PERIOD = 0xFFF;

static ArmMem* mMem;
static bool mReported;

static uint32_t boardPrvMailbox(unsigned word)
{
    uint32_t v = 0;
    memAccess(mMem, MAILBOX + 4 * word, 4, MEM_ACCESS_TYPE_READ, &v);
    return v;
}

uint_fast8_t deviceGetSocRev(void)
{
    return 0;
}

uint32_t deviceGetRamSize(void)
{
    return 1u << 20;
}

enum RomChipType deviceGetRomMemType(void)
{
    return RomWriteError;
}

bool deviceHasGrafArea(void)
{
    return true;
}

void deviceSetup(SocPeriphs* sp, Keypad*, VSD*, FILE*)
{
    mMem = sp->mem;
}

void devicePeriodic(uint32_t cycles)
{
    if ((cycles & POLL_PERIOD) || mReported || boardPrvMailbox(0) != MAILBOX_DONE)
        return;
    fputs("mailbox", stderr);
    for (unsigned i = 1; i <= MAILBOX_WORDS; i++)
        fprintf(stderr, " %08x", (unsigned)boardPrvMailbox(i));
    fputs("\n", stderr);
    fflush(stderr);
    mReported = true;
    if (!getenv("ORVEX_TEST_HOLD"))
        exit(0);
}

uint32_t devicePeriodicMask(void)
{
    return POLL_PERIOD;
}

void deviceTouch(int, int) {}

void deviceKey(uint32_t, bool) {}
