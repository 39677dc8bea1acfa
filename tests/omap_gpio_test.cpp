// The OMAP GPIO unit: the shared GPIO bank, the MPUIO bank and the keyboard
// lines, their registers, interrupts and callbacks, and the keypad model on
// the keyboard lines.
#include "keys.h"
#include "machine.h"
#include "omap_GPIO.h"
#include "omap_IC.h"
#include "omap_harness.h"

#include <SDL.h>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

// The register offsets below are added to one of two bases. The two maps overlap, so offset 0x04
// is DATA_OUTPUT from GPIO but OUTPUT_REG from MPUIO, and each offset makes sense only with its
// own base.
constexpr uint32_t GPIO = OMAP_SHARED_GPIO_BASE;
constexpr uint32_t DATA_INPUT = 0x00, DATA_OUTPUT = 0x04, DIRECTION = 0x08, INT_CONTROL = 0x0C, INT_MASK = 0x10,
                   INT_STATUS = 0x14, PIN_CONTROL = 0x18;
constexpr uint32_t MPUIO = OMAP_MPUIO_BASE;
constexpr uint32_t INPUT_LATCH = 0x00, OUTPUT_REG = 0x04, IO_CNTL = 0x08, KBR_LATCH = 0x10, KBC_REG = 0x14,
                   EVENT_MODE = 0x18, INT_EDGE = 0x1C, KBD_INT = 0x20, GPIO_INT = 0x24, KBD_MASKIT = 0x28,
                   GPIO_MASKIT = 0x2C, DEBOUNCING = 0x30, GPIO_LATCH = 0x34;
constexpr uint32_t LEVEL = 0x02;

// Each test gets a freshly built rig, so register values and pin levels start from reset. Pins are
// driven from outside with pin(), registers are reached over the bus with r.rd() and r.wr(), and
// interrupts are observed in the two controllers' ITR registers.
class OmapGpio : public testing::Test {
protected:
    OmapRig r;
    // Initialised from r, so it must stay declared after it: members are constructed in
    // declaration order.
    SocGpio* gpio = r.soc->gpio;

    void pin(uint8_t n, bool level) { socGpioSetState(gpio, n, level); }
    SocGpioState state(uint8_t n) { return socGpioGetState(gpio, n); }
    // Makes a level-2 source follow its line, so that the test sees levels.
    void levelSensitive(uint8_t src) { r.wr(IC2 + IC_ILR0 + 4 * (src - 32), LEVEL); }
};

TEST_F(OmapGpio, ResetValues)
{
    // All are read as halfwords. Set direction bits mean inputs, set INT_MASK bits mean masked;
    // GPIO_MASKIT starts at 0, so the MPUIO pins start unmasked.
    const std::pair<uint32_t, uint32_t> regs[] = {
        {GPIO + DATA_OUTPUT, 0xFFFF}, {GPIO + DIRECTION, 0xFFFF}, {GPIO + INT_CONTROL, 0xFFFF},
        {GPIO + INT_MASK, 0xFFFF},    {GPIO + INT_STATUS, 0},     {GPIO + PIN_CONTROL, 0xFFFF},
        {MPUIO + OUTPUT_REG, 0},      {MPUIO + IO_CNTL, 0xFFFF},  {MPUIO + INT_EDGE, 0},
        {MPUIO + GPIO_MASKIT, 0},     {MPUIO + KBC_REG, 0},       {MPUIO + KBD_MASKIT, 1},
        {MPUIO + KBR_LATCH, 0xFFE0},  {MPUIO + KBD_INT, 0},
    };
    for (auto [pa, v] : regs)
        EXPECT_EQ(r.rd(pa, 2), v) << std::hex << pa;
    // One pin number space covers everything: the shared bank from 0, the MPUIO bank from 16, the
    // keyboard columns from 32 and the rows from 40; 48 is the first number past the end.
    EXPECT_EQ(state(3), SocGpioStateHiZ);
    EXPECT_EQ(state(16), SocGpioStateHiZ);
    EXPECT_EQ(state(32), SocGpioStateLow) << "columns drive low";
    EXPECT_EQ(state(40), SocGpioStateHiZ) << "rows are inputs";
    EXPECT_EQ(state(48), SocGpioStateNoSuchGpio);
}

TEST_F(OmapGpio, SharedPinGivenAwayReadsZeroKeepsItsBitsAndNeverInterrupts)
{
    constexpr uint16_t PIN = 1u << 4;
    r.wr(GPIO + INT_MASK, 0xFFFF & ~PIN);
    // Must come before the two writes of 0 below: with its control bit clear, pin 4 ignores them,
    // while pin 5, still a GPIO, becomes an output driving low.
    r.wr(GPIO + PIN_CONTROL, 0xFFFF & ~PIN);
    r.wr(GPIO + DIRECTION, 0);    // every GPIO pin an output...
    r.wr(GPIO + DATA_OUTPUT, 0);  // ...driving low
    pin(4, true);
    for (uint32_t off : {DATA_INPUT, DATA_OUTPUT, DIRECTION, INT_CONTROL, INT_MASK, INT_STATUS})
        EXPECT_EQ(r.rd(GPIO + off) & PIN, 0u) << off;
    EXPECT_EQ(state(4), SocGpioStateAFR1);
    EXPECT_EQ(state(5), SocGpioStateLow);
    EXPECT_EQ(r.itr1() >> OMAP_I_GPIO & 1, 0u);

    // Given back, it shows what it kept through the writes (an input with
    // latch 1, unmasked) and the level driven from outside, whose rising
    // edge latches now.
    r.wr(GPIO + PIN_CONTROL, 0xFFFF);
    EXPECT_EQ(r.rd(GPIO + DIRECTION), PIN);
    EXPECT_EQ(r.rd(GPIO + DATA_OUTPUT), PIN);
    EXPECT_EQ(state(4), SocGpioStateHiZ);
    // INT_CONTROL still holds its reset 1 for this pin, which selects the rising edge, and the
    // mask bit was cleared before the pin was given away, so the latched edge reaches the
    // controller.
    EXPECT_EQ(r.rd(GPIO + INT_STATUS), PIN);
    EXPECT_EQ(r.itr1() >> OMAP_I_GPIO & 1, 1u);
}

TEST_F(OmapGpio, SharedEdgesLatchTheLevelInterruptUntilWrittenOff)
{
    r.wr(GPIO + INT_MASK, ~0x0003u);
    r.wr(GPIO + INT_CONTROL, 0x0001);  // pin 0 rising, pin 1 falling
    // Pin 1 is set to latch on falling edges, so this rise leaves no status; it only prepares the
    // fall further down.
    pin(1, true);
    pin(0, true);
    EXPECT_EQ(r.rd(GPIO + INT_STATUS), 0x0001u);
    EXPECT_EQ(r.itr1() >> OMAP_I_GPIO & 1, 1u);
    pin(1, false);
    EXPECT_EQ(r.rd(GPIO + INT_STATUS), 0x0003u);
    // Writing a 1 clears that status bit and a 0 leaves its bit alone: 0x0003 becomes 0x0002,
    // which keeps the shared line up.
    r.wr(GPIO + INT_STATUS, 0x0001);
    EXPECT_EQ(r.itr1() >> OMAP_I_GPIO & 1, 1u) << "pin 1 still holds it";
    r.wr(GPIO + INT_STATUS, 0x0002);
    EXPECT_EQ(r.itr1() >> OMAP_I_GPIO & 1, 0u);
}

TEST_F(OmapGpio, MpuioFallingInputRaisesAtOnceAndReadingStatusClearsIt)
{
    levelSensitive(OMAP_I_MPUIO);
    // The input has to be high before it can fall. INT_EDGE is 0 from reset, which selects the
    // falling edge, so the rise itself raises nothing.
    pin(16 + 3, true);
    EXPECT_EQ(r.rd(MPUIO + INPUT_LATCH), 1u << 3);
    pin(16 + 3, false);
    EXPECT_EQ(r.itr2() >> (OMAP_I_MPUIO - 32) & 1, 1u);
    EXPECT_EQ(r.rd(MPUIO + GPIO_INT), 1u << 3);
    EXPECT_EQ(r.rd(MPUIO + GPIO_INT), 0u);
    EXPECT_EQ(r.itr2() >> (OMAP_I_MPUIO - 32) & 1, 1u) << "the line waits for the next recalculation";
    // The mask already holds 0. The write matters only because it makes the bank recalculate its
    // line, now with the status that the read cleared.
    r.wr(MPUIO + GPIO_MASKIT, 0);
    EXPECT_EQ(r.itr2() >> (OMAP_I_MPUIO - 32) & 1, 0u);
}

TEST_F(OmapGpio, DirectionWritesRecalculateAndNotifyOnlyOnAChange)
{
    unsigned dirCalls = 0;
    socGpioSetDirsChangedNotif(gpio, [](void* d) { ++*static_cast<unsigned*>(d); }, &dirCalls);
    std::vector<std::string> changes;
    // Each call is recorded as the pin, a colon, the old level and the new one, so "17:01" is pin
    // 17 going from low to high.
    socGpioSetNotif(
        gpio, 17,
        [](void* d, uint32_t n, bool o, bool v) {
            static_cast<std::vector<std::string>*>(d)->push_back(std::to_string(n) + ":" + std::to_string(o) +
                                                                 std::to_string(v));
        },
        &changes);
    r.wr(MPUIO + OUTPUT_REG, 0x0002);
    EXPECT_TRUE(changes.empty()) << "an input does not show its latch";
    // Makes the whole bank outputs, so the latch value 0x0002 appears on the pins: bit 1 drives
    // pin 17 high and bit 2 leaves pin 18 low.
    r.wr(MPUIO + IO_CNTL, 0);
    EXPECT_EQ(dirCalls, 1u);
    EXPECT_EQ(state(17), SocGpioStateHigh);
    EXPECT_EQ(state(18), SocGpioStateLow);
    r.wr(MPUIO + IO_CNTL, 0);
    r.wr(GPIO + DIRECTION, 0xFFFF);
    EXPECT_EQ(dirCalls, 1u) << "unchanged directions";
    r.wr(MPUIO + OUTPUT_REG, 0);
    EXPECT_EQ(changes, (std::vector<std::string>{"17:01", "17:10"}));
}

TEST_F(OmapGpio, EventModeSnapshotsTheLevelsOnTheSelectedPinsEvent)
{
    r.wr(MPUIO + EVENT_MODE, 0xFF);
    EXPECT_EQ(r.rd(MPUIO + EVENT_MODE), 0x3Fu);
    // Bit 0 turns the mode on and the pin number sits above it, so this writes 5. The event is a
    // falling edge, as INT_EDGE is still 0.
    r.wr(MPUIO + EVENT_MODE, 2 << 1 | 1);  // pin 2 of the bank
    pin(16 + 0, true);
    pin(16 + 2, true);
    pin(16 + 0, false);
    EXPECT_EQ(r.rd(MPUIO + GPIO_LATCH), 0u) << "pin 0's fall is not the selected event";
    pin(16 + 2, false);
    EXPECT_EQ(r.rd(MPUIO + GPIO_LATCH), 0u);
    // The snapshot above was 0 because every pin was low by then, which looks the same as no
    // snapshot. With pin 5 held high, the next fall of pin 2 must give 0x20.
    pin(16 + 5, true);
    pin(16 + 2, true);
    pin(16 + 2, false);
    EXPECT_EQ(r.rd(MPUIO + GPIO_LATCH), 1u << 5);
    r.wr(MPUIO + DEBOUNCING, 0xFFFF);
    EXPECT_EQ(r.rd(MPUIO + DEBOUNCING), 0x1FFu);
}

TEST_F(OmapGpio, RowLatchAndKeyboardInterruptRegisterShowTheRows)
{
    for (uint8_t row = 40; row < 48; row++)
        pin(row, true);
    EXPECT_EQ(r.rd(MPUIO + KBR_LATCH), 0xFFFFu);
    // The register is 1 while no row is low and drops to 0 as soon as one is; row 40 is bit 0 of
    // the latch.
    EXPECT_EQ(r.rd(MPUIO + KBD_INT), 1u);
    pin(40, false);
    EXPECT_EQ(r.rd(MPUIO + KBR_LATCH), 0xFFFEu);
    EXPECT_EQ(r.rd(MPUIO + KBD_INT), 0u);
}

// The keypad's matrix on the keyboard lines: columns 32 and 33, rows 40 to
// 44, as the OMAP boards wire it.
TEST_F(OmapGpio, KeyMatrixOnTheKeyboardLinesPulsesOnEveryPress)
{
    Keypad* kp = r.soc->kp;
    ASSERT_TRUE(keypadDefineCol(kp, 0, 32));
    ASSERT_TRUE(keypadDefineCol(kp, 1, 33));
    for (unsigned i = 0; i < 5; i++)
        ASSERT_TRUE(keypadDefineRow(kp, i, int8_t(40 + i)));
    // Row index 4 and column index 1 put the key between pins 44 and 33. KBC_REG is 0 from reset,
    // so both columns drive low and a press pulls row 4 down.
    ASSERT_TRUE(keypadAddMatrixKey(kp, SDLK_RETURN, 4, 1));
    EXPECT_EQ(r.rd(MPUIO + KBR_LATCH), 0xFFFFu) << "pull-ups";

    r.wr(MPUIO + KBD_MASKIT, 0);  // rows unmasked
    constexpr uint32_t KBD_BIT = 1u << (OMAP_I_KEYBOARD - 32);
    for (int press = 0; press < 2; press++) {
        // Cleared before each press, so that the second press has to set the bit again and cannot
        // pass on what the first one left.
        r.wr(IC2 + IC_ITR, 0);
        keypadSdlKeyEvt(kp, SDLK_RETURN, true);
        EXPECT_EQ(r.rd(MPUIO + KBR_LATCH), 0xFFEFu) << "row 4 low through the column driving low";
        EXPECT_EQ(r.itr2() & KBD_BIT, KBD_BIT) << "press " << press;
        keypadSdlKeyEvt(kp, SDLK_RETURN, false);
        EXPECT_EQ(r.rd(MPUIO + KBR_LATCH), 0xFFFFu);
    }

    // A scan: column 1 released, column 0 driven, and back.
    keypadSdlKeyEvt(kp, SDLK_RETURN, true);
    r.wr(MPUIO + KBD_MASKIT, 1);
    // A clear bit drives its column low and a set bit releases it. 0xFE drives column 0 alone, so
    // the held key on column 1 no longer pulls its row down; 0xFD below swaps the two.
    r.wr(MPUIO + KBC_REG, 0xFE);
    EXPECT_EQ(state(33), SocGpioStateHiZ);
    EXPECT_EQ(r.rd(MPUIO + KBR_LATCH), 0xFFFFu);
    r.wr(MPUIO + KBC_REG, 0xFD);
    EXPECT_EQ(r.rd(MPUIO + KBR_LATCH), 0xFFEFu);
    EXPECT_EQ(r.rd(MPUIO + KBD_MASKIT), 1u);

    // The row's fall comes from the keypad answering the column's change
    // inside the bank's own recalculation: it is one edge, seen once.
    r.wr(MPUIO + KBD_MASKIT, 0);
    r.wr(MPUIO + KBC_REG, 0xFE);
    // Drops anything latched while unmasking and releasing column 1, so the bit seen next can come
    // only from the 0xFC write, which drives column 1 again.
    r.wr(IC2 + IC_ITR, 0);
    r.wr(MPUIO + KBC_REG, 0xFC);
    EXPECT_EQ(r.itr2() & KBD_BIT, KBD_BIT);
    r.wr(IC2 + IC_ITR, 0);
    pin(47, true);  // another recalculation of the bank
    EXPECT_EQ(r.itr2() & KBD_BIT, 0u);
}

TEST_F(OmapGpio, AccessesOutsideTheMapsAndSizes)
{
    uint32_t v = 0;
    EXPECT_FALSE(r.tryAccess(GPIO + DATA_INPUT, 4, true, &v)) << "the input register is read-only";
    EXPECT_FALSE(r.tryAccess(MPUIO + INPUT_LATCH, 2, true, &v));
    EXPECT_FALSE(r.tryAccess(GPIO + 0x1C, 4, false, &v));
    EXPECT_FALSE(r.tryAccess(MPUIO + 0x38, 4, false, &v));
    EXPECT_TRUE(r.tryAccess(MPUIO + KBR_LATCH, 2, true, &v)) << "ignored";
    struct Bad {
        uint32_t pa;
        uint8_t size;
        bool write;
        const char* line;
    };
    // Both addresses lie inside the maps; the first fails for its offset 6 within a word, the
    // second for its byte size. Each must also print exactly one line to stderr.
    const Bad bad[] = {
        {GPIO + DATA_OUTPUT + 2, 2, false, "socGpioPrvSharedMemAccessF: Unexpected read of 2 bytes to 0xfffce006\n"},
        {MPUIO + OUTPUT_REG, 1, true, "socGpioPrvMpuioMemAccessF: Unexpected write of 1 bytes to 0xfffb5004\n"},
    };
    for (const Bad& b : bad) {
        const std::string err = stderrOf([&] { EXPECT_FALSE(r.tryAccess(b.pa, b.size, b.write, &v)); });
        EXPECT_EQ(err, b.line);
    }
    // Neither number is a pin. There is nothing to read back, so the test asks only that both
    // calls return.
    pin(48, true);
    socGpioSetNotif(gpio, 60, nullptr, nullptr);
}

}  // namespace
