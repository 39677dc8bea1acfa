// The PXA GPIO unit: levels, directions, edges, alternate functions and the
// callbacks that boards and the keypad hang on pins.
#include "pxa_GPIO.h"
#include "pxa_IC.h"
#include "pxa_harness.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

// Register kinds by the offset of their bank-0 register; bank 3 repeats the
// layout from 0x100.
constexpr uint32_t GPLR = 0x00, GPDR = 0x0C, GPSR = 0x18, GPCR = 0x24, GRER = 0x30, GFER = 0x3C, GEDR = 0x48;
// These registers hold two bits per pin, sixteen pins each, so they are indexed by pin / 16
// instead of by bank.
constexpr uint32_t GAFR0_L = 0x54;

// GPDR of bank 1 is at 0x0C + 4 = 0x10, but of bank 3 at 0x100 + 0x0C = 0x10C.
constexpr uint32_t reg(uint32_t kind, unsigned bank)
{
    return PXA_GPIO_BASE + (bank < 3 ? kind + 4 * bank : 0x100 + kind);
}

constexpr uint32_t bitOf(unsigned pin)
{
    return 1u << (pin % 32);
}

// Equality lets a test compare a whole list of changes, which checks their number and order as
// well as their values.
struct Change {
    uint32_t pin;
    bool from, to;
    bool operator==(const Change&) const = default;
};

class PxaGpio : public testing::Test {
public:
    SoC* soc = nullptr;
    // Collects the changes of all watched pins in call order. Booting again does not clear it.
    std::vector<Change> changes;
    unsigned dirWrites = 0;

    void boot(uint8_t rev)
    {
        soc = pxaBoot(rev);
        // The listener belongs to this SoC, so it is set again on each boot; the fixture is passed
        // as the context pointer because a plain function pointer cannot capture it.
        socGpioSetDirsChangedNotif(soc->gpio, [](void* d) { ++static_cast<PxaGpio*>(d)->dirWrites; }, this);
    }
    // A test needing another revision calls boot again, which replaces the SoC; pins must then be
    // watched afterwards.
    void SetUp() override { boot(0); }
    void watch(unsigned pin)
    {
        socGpioSetNotif(
            soc->gpio, pin,
            [](void* d, uint32_t p, bool from, bool to) { static_cast<PxaGpio*>(d)->changes.push_back({p, from, to}); },
            this);
    }
    uint32_t rd(uint32_t pa) { return pxaRead(soc, pa); }
    void wr(uint32_t pa, uint32_t v) { pxaWrite(soc, pa, v); }
    bool linePending(uint8_t n) { return pxaRead(soc, PXA_IC_BASE + 0x10) >> n & 1; }
    SocGpioState state(unsigned pin) { return socGpioGetState(soc->gpio, pin); }
};

TEST_F(PxaGpio, EdgesSetStatusAndRaiseTheirLine)
{
    struct Case {
        uint8_t rev;
        unsigned pin;
        uint8_t line;
    };
    // Pins 0 and 1 have lines of their own and the others share one. Pins 40, 84 and 100 cover
    // banks 1 to 3, and pin 100 needs revision 2.
    const Case cases[] = {
        {0, 0, PXA_I_GPIO_0}, {0, 1, PXA_I_GPIO_1}, {0, 2, PXA_I_GPIO_all},
        {0, 40, PXA_I_GPIO_all}, {0, 84, PXA_I_GPIO_all}, {2, 100, PXA_I_GPIO_all},
    };
    for (const Case& c : cases) {
        boot(c.rev);
        const unsigned b = c.pin / 32;
        SCOPED_TRACE("pin " + std::to_string(c.pin));

        socGpioSetState(soc->gpio, c.pin, true);
        EXPECT_EQ(rd(reg(GPLR, b)), bitOf(c.pin));
        EXPECT_EQ(rd(reg(GEDR, b)), 0u) << "no edge enabled";

        wr(reg(GRER, b), bitOf(c.pin));
        // Also brings the level down, so that the next call is a real rising edge.
        socGpioSetState(soc->gpio, c.pin, false);
        EXPECT_EQ(rd(reg(GEDR, b)), 0u) << "falling edge, only rising enabled";
        socGpioSetState(soc->gpio, c.pin, true);
        EXPECT_EQ(rd(reg(GEDR, b)), bitOf(c.pin));
        EXPECT_TRUE(linePending(c.line));

        // Status is cleared by writing a one, and the interrupt line drops with it.
        wr(reg(GEDR, b), bitOf(c.pin));
        EXPECT_EQ(rd(reg(GEDR, b)), 0u);
        EXPECT_FALSE(linePending(c.line));

        // The pin is high at this point, so enabling the falling edge raises nothing until the
        // level drops.
        wr(reg(GFER, b), bitOf(c.pin));
        socGpioSetState(soc->gpio, c.pin, false);
        EXPECT_EQ(rd(reg(GEDR, b)), bitOf(c.pin));
        EXPECT_TRUE(linePending(c.line));
        for (uint8_t other : {PXA_I_GPIO_0, PXA_I_GPIO_1, PXA_I_GPIO_all})
            EXPECT_EQ(linePending(other), other == c.line) << "line " << int(other);
    }
}

TEST_F(PxaGpio, OutputIgnoresTheDrivenLevelUntilItTurnsInput)
{
    watch(5);
    // Enabled before the pin is driven, so an edge wrongly seen on the output would show in GEDR.
    wr(reg(GRER, 0), bitOf(5));
    wr(reg(GPDR, 0), bitOf(5));
    socGpioSetState(soc->gpio, 5, true);
    EXPECT_EQ(rd(reg(GPLR, 0)), 0u);
    EXPECT_TRUE(changes.empty());
    EXPECT_EQ(state(5), SocGpioStateLow);

    // The level driven from outside was remembered. Turning the pin to input uncovers it, and this
    // counts as a real change with its callback and rising edge.
    wr(reg(GPDR, 0), 0);
    EXPECT_EQ(rd(reg(GPLR, 0)), bitOf(5));
    EXPECT_EQ(changes, (std::vector<Change>{{5, false, true}}));
    EXPECT_EQ(rd(reg(GEDR, 0)), bitOf(5));
    // The reported state is what the SoC drives, so an input is high-impedance even while its
    // level reads high.
    EXPECT_EQ(state(5), SocGpioStateHiZ);
}

TEST_F(PxaGpio, OutputLatchSetsLevelStateAndEdges)
{
    watch(6);
    wr(reg(GRER, 0), bitOf(6));
    wr(reg(GFER, 0), bitOf(6));
    wr(reg(GPDR, 0), bitOf(6));
    wr(reg(GPSR, 0), bitOf(6));
    EXPECT_EQ(rd(reg(GPLR, 0)), bitOf(6));
    EXPECT_EQ(state(6), SocGpioStateHigh);
    EXPECT_EQ(rd(reg(GEDR, 0)), bitOf(6)) << "edges are seen on outputs too";
    // Clears the rising edge, so the status read after GPCR can only come from the falling one.
    wr(reg(GEDR, 0), bitOf(6));
    wr(reg(GPCR, 0), bitOf(6));
    EXPECT_EQ(state(6), SocGpioStateLow);
    EXPECT_EQ(rd(reg(GEDR, 0)), bitOf(6));
    EXPECT_EQ(changes, (std::vector<Change>{{6, false, true}, {6, true, false}}));
    EXPECT_EQ(rd(reg(GPSR, 0)), 0u) << "set and clear registers read 0";
    EXPECT_EQ(rd(reg(GPCR, 0)), 0u);
}

TEST_F(PxaGpio, EveryDirectionWriteReachesTheListener)
{
    wr(reg(GPDR, 1), 0x10);
    wr(reg(GPDR, 1), 0x10);
    wr(reg(GPSR, 1), 0x10);
    wr(reg(GPDR, 3), 0);
    // Both identical writes count, and so does the zero written to bank 3; the GPSR write does
    // not. That makes 2 + 1 = 3.
    EXPECT_EQ(dirWrites, 3u);
}

TEST_F(PxaGpio, CallbacksRunFromTheHighestChangedPinDown)
{
    watch(3);
    watch(7);
    // The latches are still 0, so turning these pins to output changes no level and runs no
    // callback.
    wr(reg(GPDR, 0), bitOf(3) | bitOf(7));
    // One write raises both pins, so the order of the callbacks is the GPIO unit's own.
    wr(reg(GPSR, 0), bitOf(3) | bitOf(7));
    EXPECT_EQ(changes, (std::vector<Change>{{7, false, true}, {3, false, true}}));
}

// A callback that drives another pin of the same bank, as a key matrix does
// when the guest scans it: the level it drives must stay.
TEST_F(PxaGpio, LevelDrivenFromACallbackInTheSameBankStays)
{
    uint32_t seenInCallback = 0;
    // Lives on the test's stack, so the callback may run only while this test does.
    struct Wire {
        PxaGpio* t;
        uint32_t* seen;
    } wire{this, &seenInCallback};
    socGpioSetNotif(
        soc->gpio, 4,
        [](void* d, uint32_t, bool, bool to) {
            Wire* w = static_cast<Wire*>(d);
            *w->seen = w->t->rd(reg(GPLR, 0));
            // Re-enters the GPIO unit while it is still delivering pin 4's change. Levels worked
            // out before the callback and stored after it would wipe out pin 9.
            socGpioSetState(w->t->soc->gpio, 9, to);
        },
        &wire);
    // Pin 9 stays an input, so its level follows what the callback drives.
    wr(reg(GPDR, 0), bitOf(4));
    wr(reg(GPSR, 0), bitOf(4));
    EXPECT_EQ(seenInCallback, bitOf(4)) << "the callback sees the new level";
    EXPECT_EQ(rd(reg(GPLR, 0)), bitOf(4) | bitOf(9));
    wr(reg(GPCR, 0), bitOf(4));
    EXPECT_EQ(rd(reg(GPLR, 0)), 0u);
}

TEST_F(PxaGpio, PinCountFollowsTheRevision)
{
    struct Case {
        uint8_t rev;
        unsigned last;
    };
    for (const Case& c : {Case{0, 84}, Case{1, 89}, Case{2, 120}}) {
        boot(c.rev);
        SCOPED_TRACE("rev " + std::to_string(c.rev));
        // The last pin and the one after it share a bank for each revision, for example 84 and 85
        // in bank 2, so one GPLR read shows that only the first was taken.
        for (unsigned pin : {c.last, c.last + 1}) {
            watch(pin);
            socGpioSetState(soc->gpio, pin, true);
        }
        EXPECT_EQ(rd(reg(GPLR, c.last / 32)), bitOf(c.last));
        EXPECT_NE(state(c.last), SocGpioStateNoSuchGpio);
        EXPECT_EQ(state(c.last + 1), SocGpioStateNoSuchGpio);
        // The guest can still set the latch of a pin that is not brought out,
        // and no callback hangs there.
        wr(reg(GPDR, (c.last + 1) / 32), bitOf(c.last + 1));
        wr(reg(GPSR, (c.last + 1) / 32), bitOf(c.last + 1));
        // Only the drive of the last pin is recorded; setting the latch of the next one reports
        // nothing.
        EXPECT_EQ(changes, (std::vector<Change>{{c.last, false, true}}));
        // The list outlives the next boot, so it is emptied for the next revision.
        changes.clear();
    }
}

// Bank 3 reaches bit 31, but only pins up to 120 have a callback slot.
TEST_F(PxaGpio, TopRegisterBitsOfBankThreeWorkWithoutCallbacks)
{
    boot(2);
    watch(120);
    // Bits 24 to 31 of bank 3 are pins 120 to 127, of which only pin 120 can be watched.
    wr(reg(GRER, 3), 0xFF000000);
    wr(reg(GPDR, 3), 0xFF000000);
    wr(reg(GPSR, 3), 0xFF000000);
    EXPECT_EQ(rd(reg(GPLR, 3)), 0xFF000000u);
    EXPECT_EQ(rd(reg(GEDR, 3)), 0xFF000000u);
    EXPECT_EQ(changes, (std::vector<Change>{{120, false, true}}));
    EXPECT_TRUE(linePending(PXA_I_GPIO_all));
}

TEST_F(PxaGpio, AlternateFunctionDecidesTheReportedState)
{
    struct Case {
        uint8_t rev;
        unsigned pin;
        uint32_t field;
        SocGpioState expected;
    };
    // On revision 1, pin 87 swaps the meaning of fields 0 and 1: 1 makes it a plain GPIO and 0
    // selects a function. On revision 2 the same pin follows the usual rule.
    const Case cases[] = {
        {0, 10, 0, SocGpioStateHiZ},  {0, 10, 1, SocGpioStateAFR1}, {0, 10, 3, SocGpioStateAFR3},
        {1, 85, 0, SocGpioStateHiZ},  {1, 87, 1, SocGpioStateHiZ},  {1, 87, 0, SocGpioStateAFR0},
        {1, 87, 2, SocGpioStateAFR2}, {2, 87, 0, SocGpioStateHiZ},  {2, 120, 2, SocGpioStateAFR2},
    };
    for (const Case& c : cases) {
        boot(c.rev);
        // Pin 87 uses register 87 / 16 = 5, at offset 0x54 + 20 = 0x68, with its field at bit 2 *
        // 7 = 14.
        const uint32_t afr = PXA_GPIO_BASE + GAFR0_L + 4 * (c.pin / 16);
        wr(afr, c.field << (2 * (c.pin % 16)));
        EXPECT_EQ(state(c.pin), c.expected) << "rev " << int(c.rev) << " pin " << c.pin << " field " << c.field;
        EXPECT_EQ(rd(afr), c.field << (2 * (c.pin % 16)));
    }
}

TEST_F(PxaGpio, ReadsOfPartsOfARegisterAndWritesOfWholeOnes)
{
    wr(reg(GPDR, 0), 0x12345678);
    uint8_t b = 0;
    // Registers are little-endian: byte 1 of 0x12345678 is 0x56, and the upper half is 0x1234.
    ASSERT_TRUE(pxaTryAccess(soc, reg(GPDR, 0) + 1, 1, false, &b));
    EXPECT_EQ(b, 0x56);
    uint16_t h = 0;
    ASSERT_TRUE(pxaTryAccess(soc, reg(GPDR, 0) + 2, 2, false, &h));
    EXPECT_EQ(h, 0x1234);

    h = 1;
    testing::internal::CaptureStderr();
    EXPECT_FALSE(pxaTryAccess(soc, reg(GPSR, 0), 2, true, &h));
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "socGpioPrvMemAccessF: Unexpected write of 2 bytes to 0x40e00018\n");
    EXPECT_EQ(rd(reg(GPLR, 0)), 0u);
}

TEST_F(PxaGpio, OffsetsWithoutARegisterReadZeroAndIgnoreWrites)
{
    // 0x74 follows the last alternate function register at 0x70; 0x104 and 0x14C follow GPLR and
    // GEDR of bank 3.
    for (uint32_t off : {0x74u, 0xFCu, 0x104u, 0x14Cu, 0xFFCu}) {
        wr(PXA_GPIO_BASE + off, 0xFFFFFFFF);
        EXPECT_EQ(rd(PXA_GPIO_BASE + off), 0u) << std::hex << off;
    }
    // Makes sure that none of the ignored writes landed in a level or direction register.
    for (unsigned b = 0; b < 4; b++)
        EXPECT_EQ(rd(reg(GPLR, b)) | rd(reg(GPDR, b)), 0u) << "bank " << b;
}

}  // namespace
