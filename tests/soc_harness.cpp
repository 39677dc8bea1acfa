/*
 * Boots a SoC for a test, with a guest as ROM or as a real board with an SD card, and gives
 * checked access to its bus. The run loop is left by an exception: the null board's periodic hook
 * asks the test's condition and throws, and harnessRunUntil catches it around socRun.
 */
#include "soc_harness.h"

#include "device.h"
#include "guest.h"
#include "mem.h"

#include <gtest/gtest.h>
#include <vector>

namespace {
struct RunStop {
    uint32_t turn;
};
}  // namespace

SoC* harnessBoot(uint8_t rev, const std::string& guest)
{
    // The ROM buffer must outlive the SoC, which lives for the whole process.
    static std::vector<std::vector<uint8_t>> images;
    // Growing the outer vector moves the inner ones but not their heap buffers, so pointers given
    // to earlier SoCs stay valid.
    void* pieces[1] = {};
    uint32_t sizes[1] = {};
    uint32_t numPieces = 0;
    if (!guest.empty()) {
        std::vector<uint8_t>& img = images.emplace_back(guestImage(guest));
        // The true length is recorded before padding: a 100-byte guest reports 100 but gets a
        // 128-byte buffer. The pointer is taken after the resize, which may reallocate.
        sizes[0] = uint32_t(img.size());
        img.resize((img.size() + 63) / 64 * 64, 0xFF);
        pieces[0] = img.data();
        numPieces = 1;
    }
    return socInit(pieces, sizes, numPieces, 0, nullptr, nullptr, nullptr, -1, rev);
}

namespace {
bool sdNoSector(uint32_t, void*)
{
    return false;
}

bool sdNoSectorW(uint32_t, const void*)
{
    return false;
}
}  // namespace

SoC* boardBootWithSd(uint32_t sdSectors, FILE* nandFile)
{
    return socInit(nullptr, nullptr, 0, sdSectors, sdNoSector, sdNoSectorW, nandFile, -1, deviceGetSocRev());
}

uint32_t harnessRunUntil(SoC* soc, uint32_t maxTurns, const std::function<bool(uint32_t)>& stop,
                         uint32_t boardMask)
{
    nullBoard.periodicMask = boardMask;
    nullBoard.periodic = [&](uint32_t n) {
        // The condition comes before the limit, so a stop on the last permitted turn still counts.
        // Turn 0 stands for running out of turns.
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
    // The hook refers to this call's parameters and must not outlive it.
    nullBoard.periodic = nullptr;
    EXPECT_NE(turn, 0u) << "still running after " << maxTurns << " turns";
    return turn;
}

bool harnessTryAccess(ArmMem* mem, uint32_t pa, uint8_t size, bool write, void* buf)
{
    return busTryAccess(mem, pa, size, write, buf);
}

uint32_t harnessRead(ArmMem* mem, uint32_t pa, uint8_t size)
{
    uint32_t v = 0;
    EXPECT_TRUE(harnessTryAccess(mem, pa, size, false, &v)) << std::hex << "read of 0x" << pa;
    return v;
}

void harnessWrite(ArmMem* mem, uint32_t pa, uint32_t v, uint8_t size)
{
    EXPECT_TRUE(harnessTryAccess(mem, pa, size, true, &v)) << std::hex << "write of 0x" << pa;
}

