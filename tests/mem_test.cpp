/*
 * Checks the physical memory bus from both sides: which regions it takes into its table, and how
 * it routes an access to the RAM behind an address. The first two tests register bare regions with
 * a stub handler. The rest go through a fixture that maps one buffer at two adjacent addresses, so
 * a write through one range can be read through the other. The death tests skip the fixture's
 * access helper, since it sets the flag that keeps failures quiet.
 */
#include "RAM.h"
#include "mem.h"

#include <cstring>
#include <gtest/gtest.h>
#include <vector>

namespace {

bool nullAccess(void*, uint32_t, uint_fast8_t, bool, void*) { return true; }

struct OverlapCase {
    uint32_t pa, sz;
    bool accepted;
};

TEST(MemBus, RegionOverlapAgainstOneRegion)
{
    // The existing region covers [0x1000, 0x2000).
    const OverlapCase cases[] = {
        {0x2000, 0x100, true},    // begins exactly at its end
        {0x0F00, 0x100, true},    // ends exactly at its base
        {0x1800, 0x100, false},   // base inside
        {0x1FFF, 0x1, false},     // base on its last byte
        {0x0800, 0x1000, false},  // covers its base
        {0x1000, 0x10, false},    // same base
        {0x0000, 0x10000, false}, // covers it entirely
    };
    for (const OverlapCase& c : cases) {
        // A fresh bus for each case, as an accepted region would stay in the table and could
        // decide a later case.
        ArmMem* mem = memInit();
        ASSERT_TRUE(memRegionAdd(mem, 0x1000, 0x1000, nullAccess, nullptr));
        EXPECT_EQ(memRegionAdd(mem, c.pa, c.sz, nullAccess, nullptr), c.accepted)
            << std::hex << "pa 0x" << c.pa << " sz 0x" << c.sz;
    }
}

TEST(MemBus, TableHoldsExactly128Regions)
{
    ArmMem* mem = memInit();
    for (uint32_t i = 0; i < NUM_MEM_REGIONS; i++)
        ASSERT_TRUE(memRegionAdd(mem, i * 0x100, 0x100, nullAccess, nullptr)) << i;
    // The regions above are packed from address 0 and end far below this one, so only a full table
    // can explain the refusal.
    EXPECT_FALSE(memRegionAdd(mem, 0x80000000, 0x100, nullAccess, nullptr));
}

struct Bus {
    ArmMem* mem = memInit();
    // Must keep its size: the RAM regions work on this storage through the raw pointer given to
    // ramInit.
    std::vector<uint32_t> buf = std::vector<uint32_t>(0x1000 / 4);
    Bus()
    {
        ramInit(mem, 0xA0000000, 0x1000, buf.data());
        ramInit(mem, 0xA0001000, 0x1000, buf.data());  // mirror over the same buffer
    }
    bool access(uint32_t pa, unsigned size, bool write, void* data)
    {
        return memAccess(mem, pa, size, (write ? MEM_ACCESS_TYPE_WRITE : MEM_ACCESS_TYPE_READ) | MEM_ACCCESS_FLAG_NOERROR,
                         data);
    }
};

TEST(MemBus, RegionBoundsAndMirror)
{
    Bus b;
    uint8_t v = 0x5A;
    // Offset 0xA0001FFF - 0xA0001000 = 0xFFF, the same buffer byte that 0xA0000FFF reaches below.
    EXPECT_TRUE(b.access(0xA0001FFF, 1, true, &v));  // last byte of the mirror
    uint8_t r = 0;
    EXPECT_TRUE(b.access(0xA0000FFF, 1, false, &r));  // seen through the main block
    EXPECT_EQ(r, 0x5A);
    EXPECT_FALSE(b.access(0xA0002000, 1, false, &r));  // pa + sz of the mirror
    EXPECT_FALSE(b.access(0x9FFFFFFF, 1, false, &r));
}

TEST(MemBus, RamAccessSizes)
{
    Bus b;
    uint8_t data[64];
    for (unsigned i = 0; i < sizeof data; i++)
        data[i] = uint8_t(i * 7 + 1);
    struct SizeCase {
        unsigned size;
        bool read, write;
    };
    // Reads and writes differ: 16 and 64 bytes are accepted for reading only.
    const SizeCase cases[] = {{1, true, true},   {2, true, true},   {3, false, false}, {4, true, true},
                              {8, true, true},   {16, true, false}, {32, true, true},  {64, true, false},
                              {5, false, false}, {0, false, false}};
    for (const SizeCase& c : cases) {
        uint8_t got[64] = {};
        EXPECT_EQ(b.access(0xA0000040, c.size, true, data), c.write) << "write of " << c.size;
        if (c.write) {
            // Reading back is possible for every writable size, because each of them is readable
            // too.
            ASSERT_TRUE(b.access(0xA0000040, c.size, false, got));
            EXPECT_EQ(memcmp(got, data, c.size), 0) << "size " << c.size;
        }
        EXPECT_EQ(b.access(0xA0000000, c.size, false, got), c.read) << "read of " << c.size;
    }
}

TEST(MemBus, RamStartsAsTheCallerLeftIt)
{
    Bus b;
    b.buf[3] = 0x11223344;
    uint32_t r = 0;
    // Word 3 of the buffer sits at byte offset 3 * 4 = 0xC.
    ASSERT_TRUE(b.access(0xA000000C, 4, false, &r));
    EXPECT_EQ(r, 0x11223344u);
    uint16_t h = 0;
    ASSERT_TRUE(b.access(0xA000000E, 2, false, &h));  // little-endian guest order
    EXPECT_EQ(h, 0x1122u);
}

TEST(MemBus, NoErrorFlagIsQuiet)
{
    Bus b;
    uint32_t v = 0;
    testing::internal::CaptureStderr();
    EXPECT_FALSE(b.access(0x00004000, 4, false, &v));
    // The address is mapped but 3 is not an accepted size, so this failure takes another path than
    // the unmapped address above.
    EXPECT_FALSE(b.access(0xA0000000, 3, true, &v));  // refused by the region
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
}

using MemBusDeathTest = testing::Test;

TEST_F(MemBusDeathTest, FailedAccessStopsWithTheBusLine)
{
    Bus b;
    uint32_t v = 0;
    EXPECT_DEATH(memAccess(b.mem, 0x00004000, 4, MEM_ACCESS_TYPE_READ, &v),
                 "^Memory read of 4 bytes to PA 0x00004000 fails\n$");
    EXPECT_DEATH(memAccess(b.mem, 0xA0000000, 16, MEM_ACCESS_TYPE_WRITE, &v),
                 "^Memory write of 16 bytes to PA 0xa0000000 fails\n$");
}

TEST_F(MemBusDeathTest, RamThatCannotBeAddedAborts)
{
    Bus b;
    uint32_t buf[16];
    // 0xA0000800 lies inside the first RAM block, so the region overlaps and is refused.
    EXPECT_DEATH(ramInit(b.mem, 0xA0000800, 64, buf), "^cannot add RAM at 0xa0000800 to MEM\n$");
}

}  // namespace
