// The TG50 microcontroller on the PXA25x bus: its GPIO ports, the keyboard
// matrix on port 2 and the interrupt output on GPIO 14.
#include "chip_rig.h"
#include "mmiodev_TG50uc.h"

#include <array>

namespace {

// Exercises four GPIO ports, a key matrix and an interrupt line through bus accesses and direct
// input calls. UcRig sets the chip up with a map of 64 key positions and addresses registers by
// group and port. Rows are driven through the direction and latch registers of port 2; a pressed
// key then joins its row to a column, which shows in the state register. Detected edges collect in
// EDGES and, where IRQ_EN allows, pull the interrupt pin low until they are written back.
constexpr uint32_t BASE = TG50_UC_BASE;
constexpr int8_t IRQ_PIN = 14;
constexpr uint32_t STATE = 0x00, DIRECTION = 0x20, LATCH_SET = 0x40, LATCH_CLR = 0x60, DETECT_FALL = 0x80,
                   DETECT_RISE = 0xA0, EDGES = 0xC0, IRQ_EN = 0x120;
constexpr unsigned KP = 2;

// Codes start at 0x100, so none is 0, the value that marks an empty position; row 1, column 3
// gives 0x10B.
constexpr uint32_t keyAt(unsigned row, unsigned col)
{
    return 0x100 + 8 * row + col;
}

struct UcRig : ChipRig {
    TG50uc* uc;
    UcRig() : ChipRig(0)
    {
        std::array<uint32_t, 64> map{};
        for (unsigned i = 0; i < 64; i++)
            map[i] = i == 63 ? 0 : keyAt(i / 8, i % 8);  // the last position is empty
        uc = tg50ucInit(soc->mem, soc->gpio, IRQ_PIN, map.data());
    }
    // Each group holds one 32-bit register per port, so port 1 of DETECT_RISE is at 0xA0 + 4 =
    // 0xA4. This hides the base method, whose second argument is an access size.
    uint32_t rd(uint32_t reg, unsigned port = 0) { return ChipRig::rd(BASE + reg + 4 * port, 4); }
    void wr(uint32_t reg, unsigned port, uint32_t v) { ChipRig::wr(BASE + reg + 4 * port, 4, v); }
    // Rows 0-7 of the keyboard driven as outputs at the given levels.
    void driveRows(uint8_t levels)
    {
        wr(DIRECTION, KP, 0x00FF);
        wr(LATCH_SET, KP, levels);
        // The cast keeps the complement to eight bits: for 0xFD it clears 0x02, whereas without it
        // the write would also name the column bits.
        wr(LATCH_CLR, KP, uint8_t(~levels));
    }
    void key(unsigned row, unsigned col, bool down) { tg50ucSetKeyPressed(uc, keyAt(row, col), down); }
    // Columns are bits 8 to 15 of the port, so column 3 is bit 11, the 0x0800 used in the edge
    // masks.
    bool column(unsigned col) { return rd(STATE, KP) >> (8 + col) & 1; }
    bool irqActive() { return !pin(IRQ_PIN); }
};

TEST(TG50uc, ResetStateAndIdentification)
{
    UcRig r;
    EXPECT_EQ(r.rd(0x100), 0x4741u);
    EXPECT_EQ(r.rd(STATE, 0), 0xE010u);  // pins pulled high by the board
    EXPECT_EQ(r.rd(STATE, 1), 0u);
    EXPECT_EQ(r.rd(STATE, 2), 0xFF00u);  // keyboard columns idle high
    EXPECT_EQ(r.rd(STATE, 3), 0x0004u);
    for (uint32_t off : {0x140, 0x164, 0x180, 0x184, 0x188, 0x18C, 0x194, 0x200, 0x204, 0x210}) {
        r.wr(off, 0, 0xFFFFFFFF);
        EXPECT_EQ(r.rd(off), 0u) << std::hex << off;
    }
    EXPECT_FALSE(r.irqActive());
    EXPECT_EQ(stderrOf([&] { r.rd(0x100); }), " * UC [0x00000100] -> 0x00004741\n");
    EXPECT_EQ(stderrOf([&] { r.wr(DETECT_RISE, 1, 0x20); }), " * UC 0x00000020 -> [0x000000a4]\n");
}

TEST(TG50uc, RefusedAccesses)
{
    UcRig r;
    struct Case {
        uint32_t off;
        uint8_t size;
        bool write;
        uint32_t v;
        const char* err;
    };
    const Case cases[] = {
        {LATCH_SET, 4, false, 0, " * UC [0x00000040] -> (4 bytes) FAILED\n"},
        {LATCH_CLR + 12, 4, false, 0, " * UC [0x0000006c] -> (4 bytes) FAILED\n"},
        {STATE, 4, true, 5, " * UC 0x00000005 -> [0x00000000] FAILED\n"},
        {0x100, 4, true, 1, " * UC 0x00000001 -> [0x00000100] FAILED\n"},
        // Every register group has room for eight ports; only four exist.
        {STATE + 0x10, 4, false, 0, " * UC [0x00000010] -> (4 bytes) FAILED\n"},
        {IRQ_EN + 0x1C, 4, true, 1, " * UC 0x00000001 -> [0x0000013c] FAILED\n"},
        {0x1E0, 4, false, 0, " * UC [0x000001e0] -> (4 bytes) FAILED\n"},
        {0x210, 1, false, 0, " * UC [0x00000210] -> (1 byte) FAILED\n"},
        {0x210, 1, true, 0x12, " * UC 0x12 -> [0x00000210] FAILED\n"},
        {0x200, 1, true, 0xFF, " * UC 0xff -> [0x00000200] FAILED\n"},
        {STATE, 2, false, 0, "tg50ucPrvMemAccessF: Unexpected read of 2 bytes to 0x00000000\n"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(r.refused(BASE + c.off, c.size, c.write, c.v), c.err);
}

TEST(TG50uc, OutputsEdgesAndTheirInterrupt)
{
    UcRig r;
    r.wr(DIRECTION, 1, 0x0001);
    r.wr(LATCH_SET, 1, 0x0001);
    EXPECT_EQ(r.rd(STATE, 1), 0x0001u);

    r.wr(DETECT_RISE, 1, 0x0020);
    tg50ucGpioSetInState(r.uc, 1, 5, true);
    tg50ucGpioSetInState(r.uc, 1, 5, false);  // falling edges not detected
    EXPECT_EQ(r.rd(EDGES, 1), 0x0020u);
    EXPECT_FALSE(r.irqActive());
    // The edge was recorded before its interrupt was enabled; enabling it now raises the request
    // at once.
    r.wr(IRQ_EN, 1, 0x0020);
    EXPECT_TRUE(r.irqActive());
    r.wr(EDGES, 1, 0x0020);
    EXPECT_EQ(r.rd(EDGES, 1), 0u);
    EXPECT_FALSE(r.irqActive());
}

TEST(TG50uc, KeyConnectsItsColumnToItsRow)
{
    UcRig r;
    r.driveRows(0xFD);  // row 1 low
    r.key(1, 3, true);
    EXPECT_FALSE(r.column(3));
    EXPECT_TRUE(r.column(2));
    r.key(2, 4, true);  // a key on a row driven high leaves its column high
    EXPECT_TRUE(r.column(4));
    r.key(1, 3, false);
    EXPECT_TRUE(r.column(3));
    // A row the guest does not drive connects nothing.
    r.driveRows(0x00);
    // Row 0 becomes an input although its latch is low, so its key cannot pull column 5 down.
    r.wr(DIRECTION, KP, 0x00FE);
    r.key(0, 5, true);
    EXPECT_EQ(stderrOf([&] { r.rd(DIRECTION, KP); }).find(" UC kp 0x"), 0u) << "reading the direction rescans";
    EXPECT_TRUE(r.column(5));
    // Key code 0 is an empty position, not the last key.
    tg50ucSetKeyPressed(r.uc, 0, true);
    // Position 63 is row 7, column 7, and row 7 is driven low here, so a match on code 0 would
    // pull this column low.
    EXPECT_TRUE(r.column(7));
}

TEST(TG50uc, ConflictingRowsReadHigh)
{
    UcRig r;
    r.driveRows(0x01);  // row 0 high, row 1 low
    r.key(0, 3, true);
    const std::string err = stderrOf([&] { r.key(1, 3, true); });
    EXPECT_EQ(err.substr(0, err.find('\n') + 1), "KEYPAD COL 3 conflicting values, acting as is hi\n");
    EXPECT_TRUE(r.column(3));
}

TEST(TG50uc, KeyPressInterruptsUntilAcknowledged)
{
    UcRig r;
    r.driveRows(0xFD);
    r.wr(DETECT_FALL, KP, 0x0800);
    r.wr(IRQ_EN, KP, 0x0800);
    const std::string err = stderrOf([&] { r.key(1, 3, true); });
    EXPECT_NE(err.find("key irq 1\n"), std::string::npos);
    EXPECT_TRUE(r.irqActive());
    // The key is still held, so the request follows the recorded edge and not the column's level.
    r.wr(EDGES, KP, 0x0800);
    EXPECT_FALSE(r.irqActive());
}

TEST(TG50uc, ByteResetKeepsKeysAndInputs)
{
    UcRig r;
    r.driveRows(0xFD);
    r.key(1, 3, true);
    r.wr(DETECT_FALL, 0, 0xFFFF);
    // The base method is named because UcRig's wr makes four-byte accesses, while the reset is a
    // single byte of 0xFF.
    EXPECT_EQ(stderrOf([&] { r.ChipRig::wr(BASE + 0x210, 1, 0xFF); }), " * UC reset\n");
    EXPECT_EQ(r.rd(DIRECTION, KP), 0u);
    EXPECT_EQ(r.rd(DETECT_FALL, 0), 0u);
    EXPECT_EQ(r.rd(STATE, 0), 0xE010u) << "input levels kept";
    // The reset turned the rows back into inputs, so they must be driven again before the held key
    // shows.
    r.driveRows(0xFD);
    EXPECT_FALSE(r.column(3)) << "the key is still pressed";
}

}  // namespace
