// socInit of the S3C24xx family: what it puts on the bus and in the CPU, in
// which order, and what the board gets to see.
#include "CPU.h"
#include "RAM.h"
#include "bus.h"
#include "cp15.h"
#include "guest.h"
#include "mem.h"
#include "s3c24xx_NAND.h"
#include "s3c_harness.h"

#include <SDL.h>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

// The regions socInit added, without the test port the harness adds after.
std::vector<BusRegion> socRegions(const SoC* soc)
{
    std::vector<BusRegion> out = busRegions(soc->mem);
    // The harness adds its port to the same bus; only that region is dropped, and the rest keep
    // their order, which the tests compare.
    std::erase_if(out, [](const BusRegion& r) { return r.pa == PROBE; });
    return out;
}

std::vector<BusRegion> unitRegions()
{
    // Order counts, as the vectors are compared element by element. The NAND controller at
    // 0x4E000000 is last because socInit adds it after the board's setup; its size depends on the
    // chip, 0x40 bytes on the S3C2440 and 0x18 on the S3C2410.
    return {
        {0x4A000000, 0x20},  {0x56000000, 256},  {0x50000000, 0x30},  {0x50004000, 0x30}, {0x50008000, 0x30},
        {0x51000000, 0x44},  {0x4D000000, 0x800}, {0x58000000, 0x18}, {0x57000000, 0x8C}, {0x53000000, 12},
        {0x4C000000, 0x1C},  {0x48000000, 0x34},  {0x52000000, 0x270}, {0x5A000000, 0x50},
        {0x4E000000, kIs2440 ? 0x40u : 0x18u},
    };
}

TEST(S3cSocInit, WithARomTheSramMovesUpAndTheUnitsFollowInTheirOrder)
{
    const uint32_t ram = s3cNullBoard.ramSize;
    const uint32_t rom = uint32_t(guestImage("s3c_sled").size());
    // With the default RAM size of 0x100000, RAM lies at 0x30000000 and its mirror at 0x30100000.
    // The ROM region is exactly as long as the image.
    std::vector<BusRegion> expected = {{0, rom}, {0x40000000, 0x1000}, {0x30000000, ram}, {0x30000000 + ram, ram}};
    for (const BusRegion& r : unitRegions())
        expected.push_back(r);
    SoC* soc = s3cBoot("s3c_sled");
    EXPECT_EQ(socRegions(soc), expected);
    EXPECT_NE(soc->rom, nullptr);
}

TEST(S3cSocInit, WithoutARomTheSramIsAtZero)
{
    const uint32_t ram = s3cNullBoard.ramSize;
    std::vector<BusRegion> expected = {{0, 0x1000}, {0x30000000, ram}, {0x30000000 + ram, ram}};
    for (const BusRegion& r : unitRegions())
        expected.push_back(r);
    SoC* soc = s3cBoot();
    EXPECT_EQ(socRegions(soc), expected);
    EXPECT_EQ(soc->rom, nullptr);
    EXPECT_EQ(soc->sram->buf, reinterpret_cast<uint32_t*>(soc->sramBuffer));
}

TEST(S3cSocInit, CpuIsAnArm920tStartingAtZero)
{
    const SoC* soc = s3cBoot();
    EXPECT_EQ(soc->cpu->cp15->cpuid, 0x41129200u);
    EXPECT_EQ(soc->cpu->cp15->cacheId, 0x0D172172u);
    EXPECT_EQ(soc->cpu->regs[15], 0u);
    EXPECT_EQ(soc->soc40, kIs2440);
    EXPECT_EQ(soc->dma, nullptr);
    EXPECT_EQ(soc->i2c, nullptr);
}

TEST(S3cSocInit, RamIsMirroredDirectlyAboveItself)
{
    // The RAM size is taken from the shared board during the boot, so it is set before and put
    // back to the struct's default right after, for tests that follow in this process.
    s3cNullBoard.ramSize = 0x1000000;  // the Z22's 16 MB
    SoC* soc = s3cBoot();
    s3cNullBoard.ramSize = S3cNullBoard{}.ramSize;
    EXPECT_EQ(soc->ram->buf, soc->ramMirror->buf);
    s3cWrite(soc, 0x30000010, 0x12345678);
    EXPECT_EQ(s3cRead(soc, 0x31000010), 0x12345678u);
    s3cWrite(soc, 0x31FFFFFC, 0xCAFEF00D);
    EXPECT_EQ(s3cRead(soc, 0x30FFFFFC), 0xCAFEF00Du);
    uint32_t v;
    EXPECT_FALSE(s3cTryAccess(soc, 0x32000000, 4, false, &v)) << "nothing above the mirror";
}

// The board runs after every unit and the keypad and before SDL; the NAND
// controller comes after it, over the chip the board handed back.
TEST(S3cSocInit, BoardSetupSeesTheUnitsAndHandsBackItsNandChip)
{
    // An earlier boot in this process may have left SDL running, which would spoil the check that
    // it is down during setup.
    SDL_Quit();
    SocPeriphs seen = {};
    Keypad* seenKp = nullptr;
    // Each flag starts at the opposite of the expected value, so a hook that never runs fails the
    // test.
    bool sdlUp = true, vsdGiven = true, nandUnitThere = true;
    s3cNullBoard.setup = [&](SocPeriphs* sp, Keypad* kp, VSD* vsd, FILE*) {
        // A copy, taken before the chip is stored in sp->nand; this is why seen.nand is expected
        // to be null below.
        seen = *sp;
        seenKp = kp;
        vsdGiven = vsd != nullptr;
        sdlUp = SDL_WasInit(SDL_INIT_EVERYTHING) != 0;
        uint32_t v;
        nandUnitThere = memAccess(sp->mem, 0x4E000000, 4, MEM_ACCESS_TYPE_READ | MEM_ACCCESS_FLAG_NOERROR, &v);
        sp->nand = s3cNullBoardNand(sp, nullptr, kRev);
    };
    SoC* soc = socInit(nullptr, nullptr, 0, 8, nullptr, nullptr, nullptr, -1, kRev);
    // The hook refers to locals of this test, so it must not outlive them.
    s3cNullBoard.setup = nullptr;
    EXPECT_EQ(seen.mem, soc->mem);
    EXPECT_EQ(seen.gpio, soc->gpio);
    EXPECT_EQ(seen.soc, soc);
    EXPECT_EQ(seen.adc, static_cast<void*>(soc->adc));
    EXPECT_EQ(seenKp, soc->kp);
    EXPECT_EQ(seen.nand, nullptr);
    for (const void* p : {(void*)seen.ac97, (void*)seen.uw, (void*)seen.i2c, (void*)seen.i2s, (void*)seen.ssp,
                          (void*)seen.ssp2, (void*)seen.ssp3, seen.kpc, (void*)seen.dbgUart})
        EXPECT_EQ(p, nullptr);
    EXPECT_FALSE(vsdGiven) << "an SD image gives no card on this family";
    EXPECT_EQ(soc->vSD, nullptr);
    EXPECT_FALSE(sdlUp);
    EXPECT_FALSE(nandUnitThere);
    EXPECT_EQ(SDL_WasInit(SDL_INIT_VIDEO | SDL_INIT_EVENTS), uint32_t(SDL_INIT_VIDEO | SDL_INIT_EVENTS));
    // The controller reaches the chip, which became ready after its start.
    s3c24xxNandPeriodic(soc->nand);
    // socRun is not called here, so the controller's step is made by hand. NFSTAT is at offset
    // 0x20 on the S3C2440 and 0x10 on the S3C2410.
    EXPECT_EQ(s3cRead(soc, 0x4E000000 + (kIs2440 ? 0x20 : 0x10)) & 1, 1u) << "NFSTAT ready";
}

}  // namespace
