// The TG50's Memory Stick controller on the PXA25x bus.
#include "chip_rig.h"
#include "mmiodev_MemoryStickController.h"

namespace {

// Checks which register writes stick, what is traced and which accesses are refused in a
// controller mapped at BASE. Each test builds its own MscRig and so starts from the reset values.
// Two-byte accesses reach the registers, four-byte reads fetch reply words, and the other
// combinations tried here are refused.
constexpr uint32_t BASE = 0x14000000;

struct MscRig : ChipRig {
    MscRig() : ChipRig(0) { msCtrlrInit(soc->mem, BASE); }
};

TEST(MemoryStickController, RegistersKeepWhatTheirWriteRulesAllow)
{
    MscRig r;
    // This must come before the table, whose second row overwrites the register.
    EXPECT_EQ(r.rd(BASE + 0x008, 2), 0x4455u);
    struct Case {
        uint32_t off;
        uint16_t write, reads;
    };
    const Case cases[] = {
        {0x000, 0xFFFF, 0xFFFF}, {0x008, 0xFFFF, 0x75FF}, {0x008, 0x0000, 0x0000},
        {0x040, 0x1234, 0x1234}, {0x050, 0xABCD, 0xABCD}, {0x180, 0xFFFF, 0x0000},
        {0x188, 0xFFFF, 0x0000}, {0x2C0, 0x5555, 0x5555}, {0x2D0, 0xFFFF, 0xFFFE},
        {0x2E0, 0x00FF, 0x00FF}, {0x2F0, 0x8001, 0x8001},
    };
    // Rows run in order on one controller. Offset 0x008 written with 0xFFFF reads 0x75FF, so bits
    // 9, 11 and 15 do not stick, and the row after it clears the rest.
    for (const Case& c : cases) {
        r.wr(BASE + c.off, 2, c.write);
        EXPECT_EQ(r.rd(BASE + c.off, 2), c.reads) << std::hex << c.off;
    }
}

TEST(MemoryStickController, TracesAndReplyWords)
{
    MscRig r;
    EXPECT_EQ(stderrOf([&] { r.wr(BASE + 0x40, 2, 0x1234); }), "MSC W [0040] == 0x1234\n");
    EXPECT_EQ(stderrOf([&] { r.rd(BASE + 0x8, 2); }), "MSC R [0008] == 0x4455\n");
    uint32_t v = 0;
    // Offset 0x2F0 is a register for two-byte accesses but a reply word for four-byte reads,
    // traced with eight digits.
    EXPECT_EQ(stderrOf([&] { v = r.rd(BASE + 0x2F0, 4); }), "MSC R [02f0] == 0x00000000\n");
    EXPECT_EQ(v, 0u);
    EXPECT_EQ(r.rd(BASE + 0x2F8, 4), 0u);
}

TEST(MemoryStickController, RefusedAccesses)
{
    MscRig r;
    struct Case {
        uint32_t off;
        uint8_t size;
        bool write;
        const char* err;
    };
    const Case cases[] = {
        {0x002, 2, false, "unknown reg 0x00000002\nMSC R [0002] FAILED\n"},
        {0x3FE, 2, true, "unknown reg 0x000003fe\nMSC W [03fe] FAILED\n"},
        {0x2F4, 4, false, "msCtrlrPrvMemAccessF: Unexpected read of 4 bytes to 0x000002f4\n"},
        {0x2F0, 4, true, "msCtrlrPrvMemAccessF: Unexpected write of 4 bytes to 0x000002f0\n"},
        {0x008, 1, false, "msCtrlrPrvMemAccessF: Unexpected read of 1 bytes to 0x00000008\n"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(r.refused(BASE + c.off, c.size, c.write), c.err);
}

}  // namespace
