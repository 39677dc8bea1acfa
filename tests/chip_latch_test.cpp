// The two one-word devices: the Axim X3's CPLD control latch and the Palm
// TX's no-RAM marker.
#include "chip_rig.h"
#include "mmiodev_AximX3cpld.h"
#include "mmiodev_TxNoramMarker.h"

namespace {

// Checks what two single-word devices print, store and refuse when reached over the SoC's bus.
// Each test boots its own ChipRig and adds just the device it needs. The first two use accesses
// that report a refusal and carry on; the last calls memAccess itself, where a refusal ends the
// process.
TEST(AximX3cpld, TracesChangesAndCannotBeRead)
{
    ChipRig r(1);
    aximX3cpldInit(r.soc->mem);
    // Three writes give two lines, since writing the value already held prints nothing.
    EXPECT_EQ(stderrOf([&] {
                  r.wr(AXIM_X3_CPLD_BASE, 4, 0x12);
                  r.wr(AXIM_X3_CPLD_BASE, 4, 0x12);
                  r.wr(AXIM_X3_CPLD_BASE, 4, 0x0);
              }),
              " * CPLD 0x00000000 -> 0x00000012\n * CPLD 0x00000012 -> 0x00000000\n");
    struct Case {
        uint32_t pa;
        uint8_t size;
        bool write;
        const char* err;
    };
    const Case cases[] = {
        {AXIM_X3_CPLD_BASE, 4, false, "aximX3cpldPrvMemAccessF: Unexpected read of 4 bytes to 0x00000000\n"},
        {AXIM_X3_CPLD_BASE + 2, 2, true, "aximX3cpldPrvMemAccessF: Unexpected write of 2 bytes to 0x00000002\n"},
        {AXIM_X3_CPLD_BASE + 1, 1, false, "aximX3cpldPrvMemAccessF: Unexpected read of 1 bytes to 0x00000001\n"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(r.refused(c.pa, c.size, c.write), c.err);
}

TEST(TxNoRamMarker, ReadsTheComplementOfTheLastWrite)
{
    ChipRig r(2);
    txNoRamMarkerInit(r.soc->mem);
    // The word reads back inverted, so all ones before any write stand for a stored 0, and
    // 0x12345678 comes back as 0xEDCBA987.
    EXPECT_EQ(r.rd(TX_NO_RAM_MARKER_BASE, 4), 0xFFFFFFFFu);
    r.wr(TX_NO_RAM_MARKER_BASE, 4, 0x12345678);
    EXPECT_EQ(r.rd(TX_NO_RAM_MARKER_BASE, 4), 0xEDCBA987u);
    EXPECT_EQ(r.refused(0xA5FFFFFE, 1, true), "txNoRamMarkerPrvMemAccessF: Unexpected write of 1 bytes to 0x00000002\n");
    EXPECT_EQ(r.refused(0xA5FFFFFC, 2, false), "txNoRamMarkerPrvMemAccessF: Unexpected read of 2 bytes to 0x00000000\n");
}

TEST(ChipDeathTest, RefusedAccessStopsTheEmulation)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    ChipRig r(1);
    aximX3cpldInit(r.soc->mem);
    uint32_t v = 0;
    // The chip's line gives the offset 0x00000000 and the bus's line the full address 0x08000000;
    // both must appear, in this order.
    EXPECT_DEATH(memAccess(r.soc->mem, AXIM_X3_CPLD_BASE, 4, MEM_ACCESS_TYPE_READ, &v),
                 "aximX3cpldPrvMemAccessF: Unexpected read of 4 bytes to 0x00000000\n"
                 "Memory read of 4 bytes to PA 0x08000000 fails\n$");
}

}  // namespace
