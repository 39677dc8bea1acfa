// socInit of the OMAP family: what it puts on the bus and in the CPU, in
// which order, and what the board gets to see.
#include "cp15.h"
#include "guest.h"
#include "mem.h"
#include "omap_harness.h"
#include "machine.h"

#include <SDL.h>
#include <gtest/gtest.h>
#include <set>
#include <vector>

namespace {

// Each test boots the SoC and inspects the result from outside: the bus's region list, the CPU's
// coprocessor table, memory reached through bus accesses, and the pointers handed to the board's
// setup hook. The boot reads the global nullBoard for its RAM size and hook, so a test that
// changes either puts it back before it ends. The region list is compared as a sequence, so a unit
// added, moved or resized during the boot needs the same change at the same place in the expected
// list. Sizes that depend on the board or the ROM image are taken from there and not fixed.
TEST(OmapSocInit, BusRegionsInTheirOrder)
{
    const uint32_t ram = nullBoard.ramSize;
    const uint32_t rom = uint32_t(guestImage("pxa_count").size());
    const std::vector<BusRegion> expected = {
        {0x20000000, 0x30000}, {0x10000000, ram}, {0x10000000 + ram, ram}, {0, rom},
        {0xFFFECB00, 256}, {0xFFFE0000, 256},                       // interrupt controller, levels 1 and 2
        {0xFFFEDC00, 4}, {0xFFFED800, 0x300},                       // DMA control, channels
        {0xFFFCE000, 256}, {0xFFFB5000, 256},                       // shared GPIO, MPUIO
        {0xFFFB3800, 0x40},                                         // I2C
        {0xFFFECE00, 256}, {0xFFFECF00, 256}, {0xFFFE1000, 256},    // MPU clocks, DPLL1, configuration
        {0xFFFECC00, 256}, {0xFFFED404, 4}, {0xE1008000, 2048},     // traffic controller, IDCODE, DSP clocks
        {0xFFFEC900, 256}, {0xFFFE0800, 2048}, {0xFFFEC800, 12},    // MPUI, ULPD, watchdog
        {0xFFFB0000, 2048}, {0xFFFB0800, 2048}, {0xFFFB9800, 2048}, // UART1-3
        {0xFFFEC500, 0x10}, {0xFFFEC600, 0x10}, {0xFFFEC700, 0x10}, // MPU timers
        {0xFFFB9000, 0x10}, {0xFFFB4800, 256},                      // 32 kHz timer, RTC
        {0xFFFB5800, 8}, {0xFFFB6000, 12},                          // PWL, PWT
        {0xFFFEC000, 256}, {0xFFFEDB00, 0x12},                      // LCD controller, LCD DMA
        {0xFFFB4000, 256}, {0xFFFB6800, 0x1C},                      // USB, camera interface
        {0xFFFB3000, 0x1C},                                         // uWire
    };
    EXPECT_EQ(busRegions(harnessBoot(0, "pxa_count")->mem), expected);
}

TEST(OmapSocInit, WithoutRomNothingAnswersAtZero)
{
    OmapRig r;
    uint32_t v;
    // The rig has no ROM image, so a read at the reset address must be refused and not return 0.
    EXPECT_FALSE(r.tryAccess(0, 4, false, &v));
}

TEST(OmapSocInit, Ti925CoreWithCp15Only)
{
    OmapRig r;
    std::set<unsigned> used;
    // A coprocessor counts as present when it has a register transfer handler.
    for (unsigned cp = 0; cp < 16; cp++)
        if (r.soc->cpu->coproc[cp].regXfer)
            used.insert(cp);
    EXPECT_EQ(used, std::set<unsigned>{15});
    EXPECT_EQ(r.soc->cpu->cp15->cpuid, 0x54029152u);
    EXPECT_EQ(r.soc->cpu->cp15->cacheId, 0x0514A1DAu);
    EXPECT_TRUE(r.soc->cpu->cp15->omap);
    EXPECT_FALSE(r.soc->cpu->cp15->xscale);
    // Execution starts at 0, where the ROM is mapped when there is one.
    EXPECT_EQ(r.soc->cpu->regs[15], 0u);
}

TEST(OmapSocInit, RamIsMirroredDirectlyAboveItselfAndSramIs192K)
{
    // Two sizes show that the mirror's base follows the RAM size and is not a fixed address.
    for (uint32_t size : {0x100000u, 0x2000000u}) {
        nullBoard.ramSize = size;
        OmapRig r;
        EXPECT_EQ(r.soc->ram->buf, r.soc->ramMirror->buf);
        EXPECT_EQ(r.rd(0x10000040), 0u) << "RAM starts zeroed";
        r.wr(0x10000040, 0x12345678);
        EXPECT_EQ(r.rd(0x10000040 + size), 0x12345678u);
        // The last word of the mirror must land in the last word of RAM: with 1 MiB, a write to
        // 0x101FFFFC is read at 0x100FFFFC.
        r.wr(0x10000000 + 2 * size - 4, 0xCAFEF00D);
        EXPECT_EQ(r.rd(0x10000000 + size - 4), 0xCAFEF00Du);
        uint32_t v;
        EXPECT_FALSE(r.tryAccess(0x10000000 + 2 * size, 4, false, &v)) << "nothing above the mirror";
    }
    // nullBoard outlives this test, so the default size is restored for the boot below and for
    // later tests.
    nullBoard.ramSize = NullBoard{}.ramSize;

    OmapRig r;
    r.wr(0x20000000, 1);
    // The last word of the 0x30000 bytes; the refused read below is the first address beyond them.
    r.wr(0x2002FFFC, 2);
    EXPECT_EQ(r.rd(0x20000000), 1u);
    EXPECT_EQ(r.rd(0x2002FFFC), 2u);
    uint32_t v;
    EXPECT_FALSE(r.tryAccess(0x20030000, 4, false, &v));
}

// The board's setup runs last before SDL, with the units it may use.
TEST(OmapSocInit, BoardSetupSeesTheUnitsBeforeSdlStarts)
{
    // An earlier test in this process may have left SDL running, which would make the check inside
    // the hook meaningless.
    SDL_Quit();
    SocPeriphs seen = {};
    Keypad* seenKp = nullptr;
    // Both start as the opposite of what is expected, so a hook that is never called fails the
    // test.
    bool sdlUp = true, vsdGiven = true;
    nullBoard.setup = [&](SocPeriphs* sp, Keypad* kp, VSD* vsd) {
        seen = *sp;
        seenKp = kp;
        vsdGiven = vsd != nullptr;
        sdlUp = SDL_WasInit(SDL_INIT_EVERYTHING) != 0;
    };
    OmapRig r;
    // The hook holds references to this test's locals and must not remain for a later boot.
    nullBoard.setup = nullptr;
    EXPECT_EQ(seen.mem, r.soc->mem);
    EXPECT_EQ(seen.gpio, r.soc->gpio);
    EXPECT_EQ(seen.i2c, r.soc->i2c);
    EXPECT_EQ(seen.uarts[0], r.soc->uart1);
    EXPECT_EQ(seen.uarts[1], r.soc->uart2);
    EXPECT_EQ(seen.uarts[2], r.soc->uart3);
    EXPECT_EQ(seen.uw, r.soc->uWire);
    // Rules out that the comparison above passed with two null pointers.
    EXPECT_NE(seen.uw, nullptr);
    EXPECT_EQ(seen.soc, r.soc);
    EXPECT_EQ(seenKp, r.soc->kp);
    EXPECT_FALSE(vsdGiven);
    EXPECT_FALSE(sdlUp);
    EXPECT_EQ(SDL_WasInit(SDL_INIT_VIDEO | SDL_INIT_EVENTS), uint32_t(SDL_INIT_VIDEO | SDL_INIT_EVENTS));
    // These fields of the shared structure have no unit in this family and must be null, so that a
    // board can tell.
    const void* absent[] = {seen.ac97, seen.i2s, seen.ssp, seen.ssp2, seen.ssp3, seen.adc, seen.kpc, seen.nand,
                            seen.dbgUart};
    for (const void* none : absent)
        EXPECT_EQ(none, nullptr);
}

TEST(OmapSocInit, SdCardOnlyWithSectorsAndSaysSo)
{
    // Both callbacks report failure, so the boot has to finish without a successful sector
    // transfer.
    const SdSectorR noRead = [](uint32_t, void*) { return false; };
    const SdSectorW noWrite = [](uint32_t, const void*) { return false; };
    for (uint32_t sectors : {0u, 8u}) {
        VSD* given = nullptr;
        SoC* soc = nullptr;
        nullBoard.setup = [&](SocPeriphs*, Keypad*, VSD* vsd) { given = vsd; };
        // socInit is called directly to pass the sector count, and inside the capture because its
        // message is part of the check.
        const std::string err =
            stderrOf([&] { soc = socInit(nullptr, nullptr, 0, sectors, noRead, noWrite, nullptr, -1, 0); });
        nullBoard.setup = nullptr;
        // With 0 sectors both sides are null; the next line checks that a card exists only for the
        // 8.
        EXPECT_EQ(given, soc->vSD);
        EXPECT_EQ(given != nullptr, sectors != 0) << sectors << " sectors";
        EXPECT_EQ(err, sectors ? "SD inited\n" : "") << sectors << " sectors";
    }
}

}  // namespace
