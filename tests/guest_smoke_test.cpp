// An assembled guest image placed on the bus as ROM reads back word for word.
#include "ROM.h"
#include "guest.h"
#include "mem.h"

#include <cstring>
#include <gtest/gtest.h>

TEST(GuestFixture, AssembledRomReadsBackThroughTheBus)
{
    std::vector<uint8_t> image = guestImage("smoke");
    ASSERT_GE(image.size(), 16u);
    image.resize((image.size() + 63) / 64 * 64, 0xFF);
    ArmMem* mem = memInit();
    void* pieces[] = {image.data()};
    const uint32_t sizes[] = {uint32_t(image.size())};
    romInit(mem, 0, pieces, sizes, 1, RomWriteError);

    for (uint32_t pa = 0; pa < image.size(); pa += 4) {
        uint32_t bus = 0, file = 0;
        ASSERT_TRUE(memAccess(mem, pa, 4, MEM_ACCESS_TYPE_READ, &bus));
        memcpy(&file, &image[pa], 4);
        EXPECT_EQ(bus, file) << "at " << pa;
    }
    uint32_t w[4];
    ASSERT_TRUE(memAccess(mem, 0, 16, MEM_ACCESS_TYPE_READ, w));
    EXPECT_EQ(w[0], 0xE3A00001u);  // mov r0, #1
    EXPECT_EQ(w[1], 0xE2801002u);  // add r1, r0, #2
    EXPECT_EQ(w[2], 0xEAFFFFFCu);  // b _start
    EXPECT_EQ(w[3], 0x12345678u);
}
