// The WM9712L on the null board's AC97 controller: its registers as the
// guest reaches them through the codec window, the digitiser's modes with pen
// positions, the pen-down line and the audio slots.
#include "ac97dev_WM9712L.h"
#include "pxa_AC97.h"
#include "pxa_GPIO.h"
#include "pxa_harness.h"
#include "pxa_null_board.h"
#include "z72_codec.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

constexpr uint32_t GSR = 0x1C, MODR = 0x140;
constexpr uint32_t GSR_SDONE = 1u << 18, GSR_CDONE = 1u << 19;
constexpr uint32_t RESET = 0x00, GPIOCFG = 0x4C, GPIOSHARE = 0x56, DIGI1 = 0x76, DIGI2 = 0x78, DIGI_RES = 0x7A;
constexpr uint16_t POLL = 0x8000, COO = 0x0800, CTC = 0x0400, SLEN = 0x0008, PDEN = 0x0800, WAIT = 0x0200;
constexpr uint16_t PEN = 0x8000;
constexpr uint8_t PEN_PIN = 27;

// Places the input number in bits 12 to 14 of DIGI1, so adsel(3) is 0x3000. A result word carries
// its source in the same bits, and bit 15 stays free for POLL in DIGI1 and the pen bit in a
// result.
uint16_t adsel(unsigned a)
{
    return uint16_t(a << 12);
}

// Boots a PXA27x with the codec attached anew for each test. Tests play the guest through soc, by
// register accesses, and the host through wm, by setting the pen and running ticks; no time passes
// in the codec unless a test calls wm9712Lperiodic.
class Z72Wm9712l : public testing::Test {
protected:
    void boot(int8_t penDownPin)
    {
        // The hook has to be in place before pxaBoot, which runs it while building the SoC. It
        // captures this fixture, so it is removed straight after the boot; left set, a later boot
        // would call it with a destroyed fixture.
        nullBoard.setup = [this, penDownPin](SocPeriphs* sp, Keypad*, VSD*) {
            wm = wm9712LInit(sp->ac97, sp->gpio, penDownPin);
        };
        soc = pxaBoot(2);
        nullBoard.setup = nullptr;
    }
    void SetUp() override { boot(PEN_PIN); }

    uint32_t ac97(uint32_t off) { return pxaRead(soc, PXA_AC97_BASE + off); }
    bool tryRead(uint32_t reg, uint16_t* v) { return z72CodecTryRead(soc, reg, v); }
    uint16_t read(uint32_t reg) { return z72CodecRead(soc, reg); }
    bool tryWrite(uint32_t reg, uint16_t v) { return z72CodecTryWrite(soc, reg, v); }
    void write(uint32_t reg, uint16_t v) { z72CodecWrite(soc, reg, v); }
    // Reads only the first level register, so pin must be below 32. The shift binds tighter than
    // the mask, giving (levels >> pin) & 1.
    bool gpio(uint8_t pin) { return pxaRead(soc, PXA_GPIO_BASE) >> pin & 1; }
    // The words waiting in the modem receive FIFO.
    std::vector<uint16_t> modemWords()
    {
        std::vector<uint16_t> out;
        uint32_t v;
        // Reading takes the word out, so the loop ends when the controller refuses a read of the
        // empty FIFO. Calling this just to discard old words is therefore useful too.
        while (pxaTryAccess(soc, PXA_AC97_BASE + MODR, 4, false, &v))
            out.push_back(uint16_t(v));
        return out;
    }
    // Drains after every tick so words can't pile up in the FIFO. The result is one flat list: a
    // tick that sends nothing leaves no gap, and only the total shows it.
    std::vector<uint16_t> slotWordsOfTicks(unsigned n)
    {
        std::vector<uint16_t> out;
        for (unsigned i = 0; i < n; i++) {
            wm9712Lperiodic(wm);
            const std::vector<uint16_t> w = modemWords();
            out.insert(out.end(), w.begin(), w.end());
        }
        return out;
    }

    SoC* soc = nullptr;
    WM9712L* wm = nullptr;
};

TEST_F(Z72Wm9712l, IdentityAndResetValues)
{
    const std::pair<uint32_t, uint16_t> regs[] = {
        {0x00, 0x6174}, {0x02, 0x8000}, {0x04, 0x8000}, {0x06, 0x8000}, {0x0A, 0xC008}, {0x0E, 0x6808},
        {0x10, 0xE808}, {0x14, 0xAD00}, {0x16, 0x8000}, {0x18, 0xE808}, {0x1A, 0x3000}, {0x1C, 0x8000},
        {0x24, 0},      {0x26, 0},      {0x28, 0x0405}, {0x2A, 0x0410}, {0x2C, 0xBB80}, {0x2E, 0xBB80},
        {0x32, 0xBB80}, {0x4C, 0xF83E}, {0x4E, 0xFFFF}, {0x50, 0},      {0x52, 0},      {0x54, 0},
        {0x56, 0xF83E}, {0x58, 0x0008}, {0x5A, 0},      {0x5C, 0},      {0x76, 0},      {0x78, 0},
        {0x7A, 0},      {0x7C, 0x574D}, {0x7E, 0x4C12},
    };
    // No tick has run and nothing was written since boot, so these are pure reset values.
    for (const auto& [reg, val] : regs)
        EXPECT_EQ(read(reg), val) << "register " << reg;
}

TEST_F(Z72Wm9712l, StorageRegistersKeepWritesAndTheRestAreRefusedWithALine)
{
    const uint32_t storage[] = {0x02, 0x04, 0x06, 0x0A, 0x0E, 0x10, 0x14, 0x16, 0x18, 0x1A, 0x1C, 0x24, 0x26, 0x2A,
                                0x2C, 0x2E, 0x32, 0x4C, 0x4E, 0x50, 0x52, 0x54, 0x56, 0x58, 0x5A, 0x5C, 0x76, 0x78};
    // Every register gets its own value, such as 0x1002 for 0x02, and all are written before the
    // first is read, so two registers sharing storage would be noticed.
    for (uint32_t reg : storage)
        write(reg, uint16_t(0x1000 + reg));
    for (uint32_t reg : storage)
        EXPECT_EQ(read(reg), 0x1000 + reg) << "register " << reg;

    testing::internal::CaptureStderr();
    // The first five can be read, as the reset test shows, but refuse writes; 0x08 refuses both.
    for (uint32_t reg : {0x00u, 0x28u, 0x7Au, 0x7Cu, 0x7Eu, 0x08u})
        EXPECT_FALSE(tryWrite(reg, 0x1234)) << "register " << reg;
    uint16_t v;
    for (uint32_t reg : {0x08u, 0x12u, 0x60u})
        EXPECT_FALSE(tryRead(reg, &v)) << "register " << reg;
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(err,
              "unknown reg wri [0x1234] -> [0x0000]\n"
              "unknown reg wri [0x1234] -> [0x0028]\n"
              "unknown reg wri [0x1234] -> [0x007a]\n"
              "unknown reg wri [0x1234] -> [0x007c]\n"
              "unknown reg wri [0x1234] -> [0x007e]\n"
              "unknown reg wri [0x1234] -> [0x0008]\n"
              // each refused register is read twice
              "unknown reg read [0x0008]\nunknown reg read [0x0008]\n"
              "unknown reg read [0x0012]\nunknown reg read [0x0012]\n"
              "unknown reg read [0x0060]\nunknown reg read [0x0060]\n");
    EXPECT_EQ(read(RESET), 0x6174) << "a write to RESET resets nothing";
    // 0x1002 is what the storage loop wrote, so it has outlived the refused write to RESET.
    EXPECT_EQ(read(0x02), 0x1002);
}

TEST_F(Z72Wm9712l, OtherSlotsAnswerNothing)
{
    pxaWrite(soc, PXA_AC97_BASE + GSR, GSR_SDONE | GSR_CDONE);
    // Register 0x7C reads 0x574D in the codec's own window, so a zero here means that nobody
    // answered. The done bits were cleared beforehand and must still be clear after both windows
    // were written and read.
    for (uint32_t window : {0x300u, 0x400u}) {
        pxaWrite(soc, PXA_AC97_BASE + window, 1);
        ac97(window + 0x7C * 2);
        EXPECT_EQ(ac97(window + 0x7C * 2), 0u) << window;
    }
    EXPECT_EQ(ac97(GSR) & (GSR_SDONE | GSR_CDONE), 0u);
}

TEST_F(Z72Wm9712l, PenDownLineIsHeldLowUntilTheGuestUnsharesIt)
{
    wm9712LsetPen(wm, 100, 200, 500);
    EXPECT_FALSE(gpio(PEN_PIN)) << "GPIOSHARE bit 3 is set after reset";
    // The reset value 0xF83E with bit 3 cleared is 0xF836. The line follows the write at once,
    // without a tick.
    write(GPIOSHARE, 0xF836);
    EXPECT_TRUE(gpio(PEN_PIN)) << "active high";
    wm9712LsetPen(wm, -1, -1, 0);
    EXPECT_FALSE(gpio(PEN_PIN));
    // Position 0,0 is a valid touch; the negative coordinates above are what lift the pen.
    wm9712LsetPen(wm, 0, 0, 1);
    EXPECT_TRUE(gpio(PEN_PIN));
    write(GPIOSHARE, 0xFFFF);
    EXPECT_FALSE(gpio(PEN_PIN));
}

TEST(Z72Wm9712lNoPin, ANegativePinLeavesEveryGpioAlone)
{
    WM9712L* wm = nullptr;
    nullBoard.setup = [&](SocPeriphs* sp, Keypad*, VSD*) { wm = wm9712LInit(sp->ac97, sp->gpio, -1); };
    SoC* soc = pxaBoot(2);
    nullBoard.setup = nullptr;
    std::vector<uint32_t> before;
    // The first three words and the one at 0x100 are the four level registers. They are compared
    // after a pen change, a tick and an unsharing write, the steps that would move the line if a
    // pin were connected.
    for (uint32_t bank = 0; bank < 3; bank++)
        before.push_back(pxaRead(soc, PXA_GPIO_BASE + 4 * bank));
    before.push_back(pxaRead(soc, PXA_GPIO_BASE + 0x100));
    wm9712LsetPen(wm, 10, 10, 10);
    wm9712Lperiodic(wm);
    uint16_t share = 0xF836;
    pxaWrite(soc, PXA_AC97_BASE + 0x200 + 2 * GPIOSHARE, share);
    wm9712LsetPen(wm, 20, 20, 10);
    for (uint32_t bank = 0; bank < 3; bank++)
        EXPECT_EQ(pxaRead(soc, PXA_GPIO_BASE + 4 * bank), before[bank]) << bank;
    EXPECT_EQ(pxaRead(soc, PXA_GPIO_BASE + 0x100), before[3]);
}

// Poll mode in register mode: the next tick converts once into DIGI_RES,
// whose bit 15 shows the pen as it is when read.
TEST_F(Z72Wm9712l, PollConvertsOnceIntoTheResultRegister)
{
    wm9712LsetPen(wm, 0x123, 0x456, 0x789);
    wm9712LsetAuxVoltage(wm, WM9712LauxPinBmon, 1737);
    wm9712LsetAuxVoltage(wm, WM9712LauxPinAux4, 0x1ABC);
    // The expected word is the input number in bits 12 to 14 and the low 12 bits of the value.
    // Input 7 was set to 0x1ABC, so its top digit is lost and 0x7ABC results; input 6 gives 0x6000
    // | 1737 = 0x66C9. The pen bit is added in the comparison.
    struct Case {
        unsigned a;
        uint16_t word;
    } const cases[] = {
        {1, 0x1123}, {2, 0x2456}, {3, 0x3789}, {6, 0x6000 | 1737}, {7, 0x7ABC}, {0, 0x0000},
    };
    for (const Case& c : cases) {
        write(DIGI1, POLL | adsel(c.a));
        EXPECT_EQ(read(DIGI1), POLL | adsel(c.a)) << "no conversion before the tick";
        wm9712Lperiodic(wm);
        EXPECT_EQ(read(DIGI1), adsel(c.a)) << "poll bit cleared";
        EXPECT_EQ(read(DIGI_RES), c.word | PEN) << "input " << c.a;
        // A second tick without POLL must leave the result as it was.
        wm9712Lperiodic(wm);
        EXPECT_EQ(read(DIGI_RES), c.word | PEN) << "one conversion only";
    }
    wm9712LsetPen(wm, -1, -1, 0);
    // The last case left 0x0000 from input 0, so lifting the pen without a tick changes only bit
    // 15 of what is read.
    EXPECT_EQ(read(DIGI_RES), 0x0000) << "the pen bit is the pen now";
    write(DIGI1, POLL | adsel(1));
    wm9712Lperiodic(wm);
    EXPECT_EQ(read(DIGI_RES), 0x1FFF) << "pen up: X reads 0xFFF";
    write(DIGI1, POLL | adsel(3));
    wm9712Lperiodic(wm);
    EXPECT_EQ(read(DIGI_RES), 0x3000) << "pen up: no pressure";
}

// Coordinate mode in the modem slot: X now, Y at the next tick, the ADSEL
// input after it when one is selected; each with the pen bit.
TEST_F(Z72Wm9712l, CoordinateModeSendsOneWordPerTickInTheModemSlot)
{
    wm9712LsetPen(wm, 0x321, 0x654, 0x0AB);
    write(DIGI1, CTC | COO | SLEN);
    // A word is pen bit, source and value: 0x8000 | 0x1000 | 0x321 = 0x9321 for X and 0xA654 for
    // Y. Five ticks end on an X, which leaves its Y queued inside the codec.
    EXPECT_EQ(slotWordsOfTicks(5), (std::vector<uint16_t>{0x9321, 0xA654, 0x9321, 0xA654, 0x9321}));
    write(DIGI1, CTC | COO | SLEN | adsel(3));
    // Empties the controller's receive FIFO only; the Y still queued in the codec is not affected
    // and arrives with the next tick.
    modemWords();
    std::vector<uint16_t> words = slotWordsOfTicks(5);
    // The Y word queued by the last tick above comes first.
    EXPECT_EQ(words, (std::vector<uint16_t>{0xA654, 0x9321, 0xA654, 0xB0AB, 0x9321}));
    write(DIGI1, SLEN);
    // The fifth tick above started a new round with X, so Y and pressure are still owed. They go
    // out on two ticks, and the third sends nothing because no trigger is set.
    EXPECT_EQ(slotWordsOfTicks(3), (std::vector<uint16_t>{0xA654, 0xB0AB})) << "the queue drains untriggered";
    wm9712LsetPen(wm, -1, -1, 0);
    write(DIGI1, POLL | COO | SLEN);
    EXPECT_EQ(slotWordsOfTicks(3), (std::vector<uint16_t>{0x1FFF, 0x2FFF})) << "pen up, one poll";
    // The low bits of DIGI1 choose the slot: zero, as in the writes before, means slot 5, and 1
    // selects another.
    write(DIGI1, CTC | COO | SLEN | 1);
    wm9712LsetPen(wm, 5, 5, 5);
    EXPECT_EQ(slotWordsOfTicks(3), std::vector<uint16_t>{}) << "a slot other than 5 gets nothing";
}

TEST_F(Z72Wm9712l, ContinuousConversionWithPenDownOnly)
{
    write(DIGI2, PDEN);
    // Without COO a tick sends just the selected input, here pressure: 0x8000 | 0x3000 | 0x042 =
    // 0xB042.
    write(DIGI1, CTC | SLEN | adsel(3));
    wm9712LsetPen(wm, -1, -1, 0);
    EXPECT_EQ(slotWordsOfTicks(3), std::vector<uint16_t>{});
    wm9712LsetPen(wm, 1, 2, 0x42);
    EXPECT_EQ(slotWordsOfTicks(2), (std::vector<uint16_t>{0xB042, 0xB042}));
    write(DIGI2, 0);
    wm9712LsetPen(wm, -1, -1, 0);
    // Continuous mode now converts with the pen up as well, so each tick sends a zero pressure
    // word without the pen bit.
    EXPECT_EQ(slotWordsOfTicks(2), (std::vector<uint16_t>{0x3000, 0x3000})) << "without PDEN";
}

// With WAIT, a result in DIGI_RES holds the next conversion until it is read.
TEST_F(Z72Wm9712l, WaitHoldsTheDigitiserUntilTheResultIsRead)
{
    write(DIGI2, WAIT);
    // SLEN is left out so that results go to DIGI_RES, where WAIT can hold them, and not to the
    // modem slot.
    write(DIGI1, CTC | adsel(1));
    wm9712LsetPen(wm, 7, 0, 0);
    wm9712Lperiodic(wm);
    wm9712LsetPen(wm, 8, 0, 0);
    wm9712Lperiodic(wm);
    // The second tick ran with X at 8 but must not overwrite the unread 7. This read frees the
    // register, so the following tick can convert 8. The mask drops the pen and source bits, since
    // the whole word is 0x9007.
    EXPECT_EQ(read(DIGI_RES) & 0xFFF, 7) << "held";
    wm9712Lperiodic(wm);
    EXPECT_EQ(read(DIGI_RES) & 0xFFF, 8) << "read, so converted again";
}

TEST_F(Z72Wm9712l, AudioSlotsDrainPlaybackAndRecordSilence)
{
    // The fresh boot supplies the empty FIFOs this check depends on, and one wm9712Lperiodic call
    // is one codec tick.
    z72CodecExpectAudioSlotsDrainPlaybackAndRecordSilence(soc, [this] { wm9712Lperiodic(wm); });
}

}  // namespace
