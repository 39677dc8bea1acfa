/*
 * Boots a SoC, runs it and reads it back for the tests, with a small bus region serving as the
 * only way out of the endless run loop. Each boot maps that region with probeAccessF as its
 * handler. s3cRunUntil arms the file-wide probe state and enters socRun; the handler counts
 * accesses and throws RunStop through the loop to end the run. The probe state is shared by all
 * SoCs in the process, so the echoed word outlives a boot until it is overwritten.
 */
#include "s3c_harness.h"

#include "RAM.h"
#include "bus.h"
#include "guest.h"
#include "mem.h"

#include <cstdio>
#include <cstring>
#include <gtest/gtest.h>

namespace {

// Carries the access count out of socRun; n is 0 when the limit was reached, since counting starts
// at 1.
struct RunStop {
    uint32_t n;
};

struct Probe {
    uint32_t echo = 0;
    uint32_t count = 0;
    uint32_t maxProbes = 0;
    // Borrowed from the caller of s3cRunUntil and null outside a run, which is how the handler
    // tells the two apart.
    const std::function<bool(uint32_t)>* stop = nullptr;
};

Probe probe;

// Outside a run the port only echoes.
bool probeAccessF(void*, uint32_t pa, uint_fast8_t size, bool write, void* buf)
{
    if (size != 4)
        return false;
    if (pa == PROBE_ECHO) {
        if (write)
            memcpy(&probe.echo, buf, 4);
        else
            memcpy(buf, &probe.echo, 4);
    }
    if (!probe.stop)
        return true;
    const uint32_t n = ++probe.count;
    // Tested before the limit, so a stop at exactly the maxProbes-th access still counts as
    // success.
    if ((write && pa == PROBE_DONE) || (*probe.stop)(n))
        throw RunStop{n};
    if (n >= probe.maxProbes)
        throw RunStop{0};
    return true;
}

void addProbe(SoC* soc)
{
    ASSERT_TRUE(memRegionAdd(soc->mem, PROBE, PROBE_SIZE, probeAccessF, nullptr));
}

}  // namespace

SoC* s3cBoot(const std::string& guest)
{
    GuestRom rom = guestRom(guest);
    SoC* soc = socInit(rom.pieces, rom.sizes, rom.numPieces, 0, nullptr, nullptr, nullptr, -1, kRev);
    addProbe(soc);
    return soc;
}

SoC* s3cBootNand(const std::vector<uint8_t>& image)
{
    FILE* f = nullptr;
    if (!image.empty()) {
        f = tmpfile();
        EXPECT_NE(f, nullptr);
        fwrite(image.data(), 1, image.size(), f);
        rewind(f);
    }
    auto hook = s3cNullBoard.setup;
    // The lambda captures locals by reference, so the earlier hook must be put back before this
    // function returns.
    s3cNullBoard.setup = [&](SocPeriphs* sp, Keypad* kp, VSD* vsd, FILE* nandFile) {
        NAND* nand = s3cNullBoardNand(sp, nandFile, kRev);
        socBootload(sp->soc, s3cNullBootParams(kRev), nand);
        sp->nand = nand;
        if (hook)
            hook(sp, kp, vsd, nandFile);
    };
    SoC* soc = socInit(nullptr, nullptr, 0, 0, nullptr, nullptr, f, -1, kRev);
    s3cNullBoard.setup = hook;
    if (f)
        fclose(f);
    addProbe(soc);
    return soc;
}

std::vector<uint8_t> s3cNandImage()
{
    return std::vector<uint8_t>(s3cNullNandBytes(kRev), 0xFF);
}

uint32_t s3cNandPageMain()
{
    return s3cNullBootParams(kRev) & BOOTLOAD_PAGE_SIZE;
}

void s3cNandPutCode(std::vector<uint8_t>& img, const std::vector<uint8_t>& code)
{
    const uint32_t main = s3cNandPageMain(), page = s3cNullNandSpecs(kRev).bytesPerPage;
    ASSERT_LE(code.size(), SRAM_SIZE);
    // Skips each page's spare bytes: with 512 main bytes in a 528-byte page, code byte 513 lands
    // at 1 * 528 + 1 = 529.
    for (size_t i = 0; i < code.size(); i++)
        img[i / main * page + i % main] = code[i];
}

uint32_t s3cRunUntil(SoC* soc, uint32_t maxProbes, const std::function<bool(uint32_t)>& stop)
{
    probe.count = 0;
    probe.maxProbes = maxProbes;
    probe.stop = &stop;
    uint32_t n = 0;
    try {
        socRun(soc);
    } catch (const RunStop& s) {
        n = s.n;
    }
    probe.stop = nullptr;
    EXPECT_NE(n, 0u) << "still running after " << maxProbes << " accesses to the test port";
    return n;
}

uint32_t s3cRunGuest(SoC* soc, uint32_t maxProbes)
{
    return s3cRunUntil(soc, maxProbes, [](uint32_t) { return false; });
}

uint32_t s3cProbeEcho()
{
    return probe.echo;
}

uint32_t s3cMailbox(SoC* soc, unsigned word)
{
    return soc->ram->buf[word];
}

bool s3cTryAccess(SoC* soc, uint32_t pa, uint8_t size, bool write, void* buf)
{
    return busTryAccess(soc->mem, pa, size, write, buf);
}

uint32_t s3cRead(SoC* soc, uint32_t pa)
{
    return busRead32(soc->mem, pa);
}

uint32_t s3cRead8(SoC* soc, uint32_t pa)
{
    uint8_t v = 0xEE;
    EXPECT_TRUE(s3cTryAccess(soc, pa, 1, false, &v)) << std::hex << "byte read of 0x" << pa;
    return v;
}

void s3cWrite(SoC* soc, uint32_t pa, uint32_t v)
{
    busWrite32(soc->mem, pa, v);
}
