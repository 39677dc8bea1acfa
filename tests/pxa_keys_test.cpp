// The keypad model over the PXA GPIO unit: GPIO keys and a key matrix that
// the guest scans through the GPIO registers, in either direction.
#include "keys.h"
#include "pxa_GPIO.h"
#include "pxa_harness.h"

#include <gtest/gtest.h>
#include <string>

namespace {

// Each test boots its own SoC, wires keys to pins, and then plays two parts: the guest, setting
// pin directions and output levels through the GPIO registers, and the host, sending key events.
// Results are read back from GPLR, so a check covers the whole path from a key event or register
// write to the level the guest sees. Driven pins and held keys last until changed, so later steps
// in a test build on earlier ones.
constexpr uint32_t GPLR = 0x00, GPDR = 0x0C, GPSR = 0x18, GPCR = 0x24;

// Each bank of 32 pins has its own word, 4 bytes after the previous bank's: pin 40 gives 40 / 32 =
// 1, so its GPLR is at base + 0x04.
constexpr uint32_t reg(uint32_t kind, unsigned pin)
{
    return PXA_GPIO_BASE + kind + 4 * (pin / 32);
}

// The codes must be nonzero, because the keypad refuses a key with code 0.
enum : uint32_t { KEY_A = 'a', KEY_B = 'b', KEY_C = 'c', KEY_D = 'd' };

class PxaKeys : public testing::Test {
protected:
    // Must stay declared before `kp`, whose initialiser reads it; members are initialised in
    // declaration order.
    SoC* soc = pxaBoot(0);
    Keypad* kp = soc->kp;

    // The shift binds tighter than the mask, so pin 40 is read as bit 8 of bank 1's word.
    bool level(unsigned pin) { return pxaRead(soc, reg(GPLR, pin)) >> (pin % 32) & 1; }
    // The guest makes `pins` outputs (all others of their banks inputs).
    void guestDrives(std::initializer_list<unsigned> pins)
    {
        uint32_t dirs[4] = {};
        // Pins 40 and 41 give dirs[1] = 0x300.
        for (unsigned p : pins)
            dirs[p / 32] |= 1u << (p % 32);
        // Banks without a listed pin are written too, as zero, so outputs from an earlier call
        // turn back into inputs. Pins must be below 96.
        for (unsigned b = 0; b < 3; b++)
            pxaWrite(soc, PXA_GPIO_BASE + GPDR + 4 * b, dirs[b]);
    }
    // Set and clear act only on the bits written as 1, so the other pins keep their output levels.
    void guestSets(unsigned pin, bool high) { pxaWrite(soc, reg(high ? GPSR : GPCR, pin), 1u << (pin % 32)); }
    void key(uint32_t k, bool down) { keypadSdlKeyEvt(kp, k, down); }

    // Two rows and two columns with a key on each crossing:
    //            col 0 (c0)  col 1 (c1)
    //   row 0       A           C
    //   row 1       D           B
    void wireMatrix(unsigned r0, unsigned r1, unsigned c0, unsigned c1)
    {
        // Lines come before keys, since a key on an undefined row or column is refused.
        ASSERT_TRUE(keypadDefineRow(kp, 0, r0));
        ASSERT_TRUE(keypadDefineRow(kp, 1, r1));
        ASSERT_TRUE(keypadDefineCol(kp, 0, c0));
        ASSERT_TRUE(keypadDefineCol(kp, 1, c1));
        ASSERT_TRUE(keypadAddMatrixKey(kp, KEY_A, 0, 0));
        ASSERT_TRUE(keypadAddMatrixKey(kp, KEY_C, 0, 1));
        ASSERT_TRUE(keypadAddMatrixKey(kp, KEY_D, 1, 0));
        ASSERT_TRUE(keypadAddMatrixKey(kp, KEY_B, 1, 1));
    }
};

// Rows in bank 1, columns in bank 0; the guest scans either side.
TEST_F(PxaKeys, GuestScansTheMatrixInBothDirections)
{
    constexpr unsigned R0 = 40, R1 = 41, C0 = 12, C1 = 13;
    wireMatrix(R0, R1, C0, C1);
    EXPECT_TRUE(level(R0) && level(R1) && level(C0) && level(C1)) << "pull-ups";

    guestDrives({C0, C1});
    guestSets(C0, true);
    guestSets(C1, true);
    key(KEY_A, true);
    EXPECT_TRUE(level(R0));
    guestSets(C0, false);
    EXPECT_FALSE(level(R0)) << "the pressed key follows the scanned column";
    EXPECT_TRUE(level(R1));
    // Column 0 is still driven low here, so only the opened contact can bring row 0 back up.
    key(KEY_A, false);
    EXPECT_TRUE(level(R0)) << "released at once";

    guestDrives({R0, R1});
    guestSets(R0, true);
    guestSets(R1, false);
    // B joins row 1, now low, to column 1; column 0 has no pressed key and stays pulled up.
    key(KEY_B, true);
    EXPECT_FALSE(level(C1)) << "rows driven, columns read";
    EXPECT_TRUE(level(C0));
    guestSets(R1, true);
    EXPECT_TRUE(level(C1));
}

// Rows and columns in one bank: the row that a column scan pulls low must
// read low in the same GPLR read.
TEST_F(PxaKeys, SameBankScanReadsTheRowAtOnce)
{
    constexpr unsigned R0 = 10, R1 = 11, C0 = 12, C1 = 13;
    wireMatrix(R0, R1, C0, C1);
    // Pressed before any pin is driven, so the row changes below come from register writes alone.
    key(KEY_B, true);
    guestDrives({C0, C1});
    guestSets(C0, true);
    guestSets(C1, true);
    guestSets(C1, false);
    const uint32_t gplr = pxaRead(soc, reg(GPLR, 0));
    EXPECT_EQ(gplr >> R0 & 1, 1u);
    EXPECT_EQ(gplr >> R1 & 1, 0u) << "row 1 follows column 1 in the same scan";
    guestSets(C1, true);
    EXPECT_TRUE(level(R1));
}

// With both ends of the contact left as inputs, neither side has a level to pass on.
TEST_F(PxaKeys, PressedKeyOnAnUndrivenColumnLeavesThePullUp)
{
    wireMatrix(40, 41, 12, 13);
    key(KEY_A, true);
    EXPECT_TRUE(level(40));
    EXPECT_TRUE(level(12));
}

// Two pressed keys tie one line to a low and a high output at once, first on a row, then on a
// column.
TEST_F(PxaKeys, LinePulledBothWaysIsReportedAndReadsLow)
{
    constexpr unsigned R0 = 40, R1 = 41, C0 = 12, C1 = 13;
    wireMatrix(R0, R1, C0, C1);
    guestDrives({C0, C1});
    guestSets(C0, false);
    guestSets(C1, true);
    key(KEY_A, true);
    key(KEY_C, true);
    EXPECT_FALSE(level(R0));
    // Capture starts once both keys are down, so reports from the earlier steps stay out of the
    // exact comparison.
    testing::internal::CaptureStderr();
    key(0x1234, true);  // no such key: one recalculation
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "row 0 (40) being pulled in different directions\n");

    // Both contacts open before the directions swap, so the column half starts without the row
    // conflict.
    key(KEY_A, false);
    key(KEY_C, false);
    guestDrives({R0, R1});
    guestSets(R0, false);
    guestSets(R1, true);
    key(KEY_A, true);
    key(KEY_D, true);
    testing::internal::CaptureStderr();
    key(0x1234, false);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "col 0 (12) being pulled in different directions\n");
    EXPECT_FALSE(level(C0));
}

TEST_F(PxaKeys, MatrixDefinitionsAreCheckedOnce)
{
    EXPECT_FALSE(keypadAddMatrixKey(kp, KEY_A, 0, 0)) << "row and column undefined";
    ASSERT_TRUE(keypadDefineRow(kp, 0, 40));
    EXPECT_FALSE(keypadDefineRow(kp, 0, 41)) << "row defined twice";
    // The refused redefinition left row 0 defined, so only the column is missing.
    EXPECT_FALSE(keypadAddMatrixKey(kp, KEY_A, 0, 0)) << "column undefined";
    ASSERT_TRUE(keypadDefineCol(kp, 0, 12));
    EXPECT_TRUE(keypadAddMatrixKey(kp, KEY_A, 0, 0));
    EXPECT_FALSE(keypadAddMatrixKey(kp, KEY_B, 0, 0)) << "cell taken";
    // Valid indices end at MAX_KP_ROWS - 1.
    EXPECT_FALSE(keypadDefineRow(kp, MAX_KP_ROWS, 42));
    EXPECT_FALSE(keypadDefineCol(kp, MAX_KP_COLS, 42));
    EXPECT_FALSE(keypadDefineCol(kp, 1, -1)) << "no pin";
    EXPECT_FALSE(keypadAddMatrixKey(kp, KEY_B, MAX_KP_ROWS, 0));
    EXPECT_FALSE(keypadAddMatrixKey(kp, 0, 0, 0));
}

TEST_F(PxaKeys, GpioKeysDriveTheirPinBothWays)
{
    ASSERT_TRUE(keypadAddGpioKey(kp, KEY_A, 20, false));
    ASSERT_TRUE(keypadAddGpioKey(kp, KEY_B, 21, true));
    // One key code may hold several slots, each with its own pin.
    ASSERT_TRUE(keypadAddGpioKey(kp, KEY_B, 22, true));
    EXPECT_TRUE(level(20)) << "active-low key rests high";
    EXPECT_FALSE(level(21));
    key(KEY_A, true);
    key(KEY_B, true);
    EXPECT_FALSE(level(20));
    EXPECT_TRUE(level(21) && level(22)) << "every slot of the key acts";
    key(KEY_A, false);
    key(KEY_B, false);
    EXPECT_TRUE(level(20));
    EXPECT_FALSE(level(21) || level(22));

    // The whole bank is compared, so a change on any of its 32 pins would show.
    const uint32_t before = pxaRead(soc, reg(GPLR, 0));
    key(0, true);
    EXPECT_EQ(pxaRead(soc, reg(GPLR, 0)), before) << "key code 0 matches nothing";
    EXPECT_FALSE(keypadAddGpioKey(kp, 0, 23, true));
}

TEST_F(PxaKeys, GpioKeySlotsRunOut)
{
    // The codes differ but all share pin 30, so slots are used up per key added, not per pin.
    for (unsigned i = 0; i < MAX_GPIO_KEYS; i++)
        ASSERT_TRUE(keypadAddGpioKey(kp, 100 + i, 30, true)) << i;
    EXPECT_FALSE(keypadAddGpioKey(kp, 999, 31, true));
    EXPECT_FALSE(level(31)) << "a refused key drives nothing";
}

}  // namespace
