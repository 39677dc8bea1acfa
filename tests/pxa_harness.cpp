#include "pxa_harness.h"

#include "RAM.h"
#include "device.h"
#include "guest.h"
#include "mem.h"
#include "pxa_GPIO.h"

#include <gtest/gtest.h>
#include <vector>

namespace {
struct RunStop {
    uint32_t turn;
};
}  // namespace

SoC* pxaBoot(uint8_t rev, const std::string& guest)
{
    // The ROM buffer must outlive the SoC, which lives for the whole process.
    static std::vector<std::vector<uint8_t>> images;
    void* pieces[1] = {};
    uint32_t sizes[1] = {};
    uint32_t numPieces = 0;
    if (!guest.empty()) {
        std::vector<uint8_t>& img = images.emplace_back(guestImage(guest));
        sizes[0] = uint32_t(img.size());
        img.resize((img.size() + 63) / 64 * 64, 0xFF);
        pieces[0] = img.data();
        numPieces = 1;
    }
    return socInit(pieces, sizes, numPieces, 0, nullptr, nullptr, nullptr, -1, rev);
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
    return memAccess(soc->mem, pa, size, (write ? MEM_ACCESS_TYPE_WRITE : MEM_ACCESS_TYPE_READ) | MEM_ACCCESS_FLAG_NOERROR,
                     buf);
}

uint32_t pxaRead(SoC* soc, uint32_t pa)
{
    uint32_t v = 0xDEADBEEF;
    EXPECT_TRUE(pxaTryAccess(soc, pa, 4, false, &v)) << std::hex << "read of 0x" << pa;
    return v;
}

void pxaWrite(SoC* soc, uint32_t pa, uint32_t v)
{
    EXPECT_TRUE(pxaTryAccess(soc, pa, 4, true, &v)) << std::hex << "write of 0x" << pa;
}

namespace {
bool boardNoSector(uint32_t, void*)
{
    return false;
}

bool boardNoSectorW(uint32_t, const void*)
{
    return false;
}
}  // namespace

SoC* pxaBootBoard(uint32_t sdSectors)
{
    return socInit(nullptr, nullptr, 0, sdSectors, boardNoSector, boardNoSectorW, nullptr, -1, deviceGetSocRev());
}

bool pxaGpioLevel(SoC* soc, uint8_t pin)
{
    return pxaRead(soc, PXA_GPIO_BASE + (pin / 32 == 3 ? 0x100 : 4 * (pin / 32))) >> (pin % 32) & 1;
}
