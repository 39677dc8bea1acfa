#include "pxa_harness.h"

#include "RAM.h"
#include "bus.h"
#include "guest.h"
#include "mem.h"

#include <gtest/gtest.h>
#include <vector>

namespace {
struct RunStop {
    uint32_t turn;
};
}  // namespace

SoC* pxaBoot(uint8_t rev, const std::string& guest)
{
    GuestRom rom = guestRom(guest);
    return socInit(rom.pieces, rom.sizes, rom.numPieces, 0, nullptr, nullptr, nullptr, -1, rev);
}

uint32_t pxaRunUntil(SoC* soc, uint32_t maxTurns, const std::function<bool(uint32_t)>& stop)
{
    nullBoard.periodicMask = 0;
    nullBoard.periodic = [&](uint32_t n) {
        if (stop(n))
            throw RunStop{n};
        if (n >= maxTurns)
            throw RunStop{0};
    };
    uint32_t turn = 0;
    try {
        socRun(soc);
    } catch (const RunStop& s) {
        turn = s.turn;
    }
    nullBoard.periodic = nullptr;
    EXPECT_NE(turn, 0u) << "still running after " << maxTurns << " turns";
    return turn;
}

uint32_t pxaMailbox(SoC* soc, unsigned word)
{
    return soc->ram->buf[word];
}

uint32_t pxaRunGuest(SoC* soc, uint32_t maxTurns)
{
    return pxaRunUntil(soc, maxTurns, [&](uint32_t) { return pxaMailbox(soc, 0) == MAILBOX_DONE; });
}

bool pxaTryAccess(SoC* soc, uint32_t pa, uint8_t size, bool write, void* buf)
{
    return busTryAccess(soc->mem, pa, size, write, buf);
}

uint32_t pxaRead(SoC* soc, uint32_t pa)
{
    return busRead32(soc->mem, pa);
}

void pxaWrite(SoC* soc, uint32_t pa, uint32_t v)
{
    busWrite32(soc->mem, pa, v);
}
