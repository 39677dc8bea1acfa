// socInit of the PXA family: what it puts on the bus and in the CPU, in which
// order, and what the board gets to see.
#include "CPU.h"
#include "RAM.h"
#include "cp15.h"
#include "guest.h"
#include "mem.h"
#include "pxa_harness.h"

#include <SDL.h>
#include <gtest/gtest.h>
#include <set>
#include <string>
#include <vector>

namespace {

using Region = BusRegion;

// The vectors are compared element by element, so a region that is registered earlier or later
// than expected fails the test just as a missing one does. Moving an init call in socInit
// therefore means moving its entry here.
TEST(PxaSocInit, BusRegionsInTheirOrderPerRevision)
{
    const uint32_t ram = nullBoard.ramSize;
    // The ROM region is expected to be exactly as long as the guest image, so this must name the
    // same guest as the boot at the end of the loop.
    const uint32_t rom = uint32_t(guestImage("pxa_access").size());
    const std::vector<Region> before = {{0xA0000000, ram}, {0xA0000000 + ram, ram}, {0, rom}, {0x40D00000, 0x10000}};
    const std::vector<Region> after = {{0x40E00000, 0x1000}, {0x40A00000, 0x10000}, {0x40900000, 0x1000}};
    const std::vector<Region> pwrClk = {{0x41300000, 0x1000}, {0x40F00000, 0x1000}};
    // FFUART, HWUART, STUART, BTUART; then the SSP ports with the USB device
    // controller (0x40600000) among them.
    const std::vector<Region> uarts[3] = {
        {{0x40100000, 0x10000}, {0x41600000, 0x10000}, {0x40700000, 0x10000}, {0x40200000, 0x10000}},
        {{0x40100000, 0x10000}, {0x41600000, 0x10000}, {0x40700000, 0x10000}, {0x40200000, 0x10000}},
        {{0x40100000, 0x10000}, {0x40700000, 0x10000}, {0x40200000, 0x10000}},
    };
    // The USB device controller comes third on revisions 0 and 1 and fourth on revision 2. On
    // revision 1 one more SSP port follows it, which is why the ports and the controller share one
    // list.
    const std::vector<Region> sspsUdc[3] = {
        {{0x41000000, 0x10000}, {0x41400000, 0x10000}, {0x40600000, 0x1000}},
        {{0x41000000, 0x10000}, {0x41400000, 0x10000}, {0x40600000, 0x1000}, {0x41500000, 0x10000}},
        {{0x41000000, 0x10000}, {0x41700000, 0x10000}, {0x41900000, 0x10000}, {0x40600000, 0x1000}},
    };
    for (uint8_t rev : {0, 1, 2}) {
        std::vector<Region> expected = before;
        expected.push_back({0x40000000, 0x2000});  // DMA controller
        // These three regions belong between the DMA controller and the common units that follow,
        // so they can't simply be appended at the end.
        if (rev == 2) {
            expected.push_back({0x58000000, 0xC});      // internal-memory controller
            expected.push_back({0x41500000, 0x4C});     // keypad controller
            expected.push_back({0x5C000000, 0x40000});  // internal SRAM
        }
        expected.insert(expected.end(), after.begin(), after.end());
        expected.insert(expected.end(), uarts[rev].begin(), uarts[rev].end());
        expected.insert(expected.end(), pwrClk.begin(), pwrClk.end());
        expected.push_back({0x40301680, 0x24});     // I2C
        expected.push_back({0x48000000, 0x4000});   // memory controller
        expected.push_back({0x40500000, 0x10000});  // AC97 controller
        expected.insert(expected.end(), sspsUdc[rev].begin(), sspsUdc[rev].end());
        expected.push_back({0x40400000, 0x10000});  // I2S
        expected.push_back({0x40B00000, 0x10});     // PWM0, PWM1
        expected.push_back({0x40C00000, 0x10});
        if (rev == 2) {
            expected.push_back({0x40B00010, 0x10});  // PWM2, PWM3
            expected.push_back({0x40C00010, 0x10});
        }
        expected.push_back({0x41100000, 0x1000});   // MMC host
        expected.push_back({0x44000000, 0x1000});   // LCD controller
        EXPECT_EQ(busRegions(pxaBoot(rev, "pxa_access")->mem), expected) << "rev " << int(rev);
    }
}

// A slot counts as used when it has a regXfer handler. Comparing whole sets catches an extra
// coprocessor as well as a missing one.
TEST(PxaSocInit, CoprocessorSlotsPerRevision)
{
    for (uint8_t rev : {0, 1, 2}) {
        const SoC* soc = pxaBoot(rev);
        std::set<unsigned> used;
        for (unsigned cp = 0; cp < 16; cp++)
            if (soc->cpu->coproc[cp].regXfer)
                used.insert(cp);
        // Revision 2 adds slots 1 and 6 to the four that all three revisions have.
        const std::set<unsigned> expected =
            rev == 2 ? std::set<unsigned>{0, 1, 6, 7, 14, 15} : std::set<unsigned>{0, 7, 14, 15};
        EXPECT_EQ(used, expected) << "rev " << int(rev);
    }
}

TEST(PxaSocInit, CpuIdentityPerRevision)
{
    // Indexed by revision: 0 and 1 share an identity, while 2 has its own. The cache ID is the
    // same for all three.
    const uint32_t ids[] = {0x69052D06, 0x69052D06, 0x49265013};
    for (uint8_t rev : {0, 1, 2}) {
        const SoC* soc = pxaBoot(rev);
        EXPECT_EQ(soc->cpu->cp15->cpuid, ids[rev]) << "rev " << int(rev);
        EXPECT_EQ(soc->cpu->cp15->cacheId, 0x0B16A16Au);
    }
}

TEST(PxaSocInit, RamIsMirroredDirectlyAboveItself)
{
    // With 0x100000 bytes the RAM starts at 0xA0000000 and the mirror at 0xA0100000. The second
    // size shows that the mirror moves with the RAM and has no fixed address.
    for (uint32_t size : {0x100000u, 0x2000000u}) {
        nullBoard.ramSize = size;
        SoC* soc = pxaBoot(0);
        // One shared buffer stands behind both regions, so nothing has to be copied to keep them
        // equal.
        EXPECT_EQ(soc->ram->buf, soc->ramMirror->buf);
        EXPECT_EQ(pxaRead(soc, 0xA0000040), 0u) << "RAM starts zeroed";
        pxaWrite(soc, 0xA0000040, 0x12345678);
        EXPECT_EQ(pxaRead(soc, 0xA0000040 + size), 0x12345678u);
        // The other direction, at the last word: for the smaller size the write goes to 0xA01FFFFC
        // and is read back at 0xA00FFFFC.
        pxaWrite(soc, 0xA0000000 + 2 * size - 4, 0xCAFEF00D);
        EXPECT_EQ(pxaRead(soc, 0xA0000000 + size - 4), 0xCAFEF00Du);
        uint32_t v;
        EXPECT_FALSE(pxaTryAccess(soc, 0xA0000000 + 2 * size, 4, false, &v)) << "nothing above the mirror";
    }
    // The board object is shared by the tests and there is no fixture here to reset it, so the
    // default size is put back by hand for the tests that follow.
    nullBoard.ramSize = NullBoard{}.ramSize;
}

TEST(PxaSocInit, InternalSramOnThePxa27xOnly)
{
    SoC* soc = pxaBoot(2);
    pxaWrite(soc, 0x5C000000, 1);
    // The last word of the 0x40000 bytes. Both ends are written before either is read, so a
    // smaller memory that wraps would show.
    pxaWrite(soc, 0x5C03FFFC, 2);
    EXPECT_EQ(pxaRead(soc, 0x5C000000), 1u);
    EXPECT_EQ(pxaRead(soc, 0x5C03FFFC), 2u);
    uint32_t v;
    EXPECT_FALSE(pxaTryAccess(pxaBoot(1), 0x5C000000, 4, false, &v));
}

// The board's setup runs last before SDL, with the units it may use.
TEST(PxaSocInit, BoardSetupSeesTheUnitsBeforeSdlStarts)
{
    for (uint8_t rev : {0, 2}) {
        // An earlier boot in the same process may have left SDL running, which would make the
        // check inside the setup hook fail.
        SDL_Quit();
        SocPeriphs seen = {};
        Keypad* seenKp = nullptr;
        // Both flags start out true, the value the test rejects, so a hook that never runs can't
        // pass unnoticed.
        bool sdlUp = true, vsdGiven = true;
        nullBoard.setup = [&](SocPeriphs* sp, Keypad* kp, VSD* vsd) {
            // The structure is copied, so the checks after the boot don't depend on the pointer
            // outliving the call.
            seen = *sp;
            seenKp = kp;
            vsdGiven = vsd != nullptr;
            sdlUp = SDL_WasInit(SDL_INIT_EVERYTHING) != 0;
        };
        SoC* soc = pxaBoot(rev);
        // The hook captures locals of this loop by reference and must be gone before they are, or
        // a later boot would write through dangling references.
        nullBoard.setup = nullptr;
        EXPECT_EQ(seen.mem, soc->mem);
        EXPECT_EQ(seen.gpio, soc->gpio);
        EXPECT_EQ(seenKp, soc->kp);
        EXPECT_FALSE(vsdGiven);
        EXPECT_FALSE(sdlUp);
        // SDL_WasInit returns those of the asked subsystems that are running, so equality demands
        // both video and events.
        EXPECT_EQ(SDL_WasInit(SDL_INIT_VIDEO | SDL_INIT_EVENTS), uint32_t(SDL_INIT_VIDEO | SDL_INIT_EVENTS));
        EXPECT_EQ(seen.uw, nullptr);
        EXPECT_EQ(seen.nand, nullptr);
        EXPECT_EQ(seen.kpc, rev == 2 ? static_cast<void*>(soc->kpc) : nullptr);
    }
}

TEST(PxaSocInit, SdCardReachesTheBoardOnlyWithSectors)
{
    // Neither callback moves any data: the test asks whether a card exists, not what it holds.
    const SdSectorR noRead = [](uint32_t, void*) { return false; };
    const SdSectorW noWrite = [](uint32_t, const void*) { return false; };
    for (uint32_t sectors : {0u, 8u}) {
        VSD* given = nullptr;
        nullBoard.setup = [&](SocPeriphs*, Keypad*, VSD* vsd) { given = vsd; };
        // Calls socInit directly because the sector count and the callbacks are what this test
        // varies.
        SoC* soc = socInit(nullptr, nullptr, 0, sectors, noRead, noWrite, nullptr, -1, 0);
        nullBoard.setup = nullptr;
        // Holds in both rounds: with 0 sectors both pointers are null, with 8 both name the same
        // card.
        EXPECT_EQ(given, soc->vSD);
        EXPECT_EQ(given != nullptr, sectors != 0) << sectors << " sectors";
    }
}

}  // namespace
