// The WM9705 on the null board's AC97 controller (a PXA26x, as on the Axim
// X3): its registers and their trace as the guest reaches them through the
// codec window, the digitiser's modes with pen positions and auxiliary
// voltages, and the audio slots.
#include "ac97dev_WM9705.h"
#include "pxa_AC97.h"
#include "pxa_harness.h"
#include "pxa_null_board.h"
#include "z72_codec.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

// Offsets from PXA_AC97_BASE. MODR is the modem receive FIFO, where the digitiser's slot words
// arrive.
constexpr uint32_t GSR = 0x1C, MODR = 0x140;
constexpr uint32_t GSR_SDONE = 1u << 18, GSR_CDONE = 1u << 19;
constexpr uint32_t RESET = 0x00, DIGI1 = 0x76, DIGI2 = 0x78, DIGI_RES = 0x7A;
// POLL, COO and SLEN are bits of DIGI1, PRP and WAIT bits of DIGI2. A write replaces the whole
// register, so a test that sets WAIT alone also drops PRP.
constexpr uint16_t POLL = 0x8000, COO = 0x0800, SLEN = 0x0008, PRP = 0x1000, WAIT = 0x0100;
constexpr uint16_t PEN = 0x8000;
constexpr unsigned X = 1, Y = 2, PRESSURE = 3, BMON = 4, AUX = 5, PHONE = 6, PCBEEP = 7;

// Input number in bits 12-14. Result words carry the same field, so this also builds expected
// values: adsel(PRESSURE) is 0x3000 both in DIGI1 and in the word that comes back.
uint16_t adsel(unsigned a)
{
    return uint16_t(a << 12);
}

class Wm9705 : public testing::Test {
protected:
    void SetUp() override
    {
        // The hook has to be in place before pxaBoot, which supplies the AC97 controller the codec
        // attaches to. It is removed afterwards because it captures this fixture, while nullBoard
        // outlives it.
        nullBoard.setup = [this](SocPeriphs* sp, Keypad*, VSD*) { wm = wm9705Init(sp->ac97); };
        soc = pxaBoot(1);
        nullBoard.setup = nullptr;
        // Unpolled conversions run on every tick unless DIGI2 asks for the
        // pen; most tests want them only when they poll.
        quiet([&] { write(DIGI2, PRP); });
    }

    // Runs f with the codec's trace taken off standard error; returns it.
    template <typename F>
    std::string quiet(F f)
    {
        // googletest allows one stderr capture at a time, so f must not call read() or poll(),
        // which capture themselves. Inside quiet, use the z72Codec functions or write().
        testing::internal::CaptureStderr();
        f();
        return testing::internal::GetCapturedStderr();
    }
    uint32_t ac97(uint32_t off) { return pxaRead(soc, PXA_AC97_BASE + off); }
    uint16_t read(uint32_t reg)
    {
        uint16_t v = 0;
        quiet([&] { v = z72CodecRead(soc, reg); });
        return v;
    }
    // Leaves the trace on standard error, so callers wrap it in quiet, several writes to one
    // capture if they like.
    void write(uint32_t reg, uint16_t v) { z72CodecWrite(soc, reg, v); }
    // One polled conversion of `input` in register mode.
    uint16_t poll(unsigned input)
    {
        // Without SLEN the result goes to DIGI_RES instead of a slot. The write only requests the
        // conversion; the tick that follows performs it.
        quiet([&] { write(DIGI1, POLL | adsel(input)); });
        wm9705periodic(wm);
        return read(DIGI_RES);
    }
    std::vector<uint16_t> slotWordsOfTicks(unsigned n)
    {
        std::vector<uint16_t> out;
        for (unsigned i = 0; i < n; i++) {
            wm9705periodic(wm);
            uint32_t v;
            // A refused access means the FIFO is empty and ends the loop. Words of all ticks are
            // joined, so a tick that sent nothing leaves no gap: three ticks may return two words.
            while (pxaTryAccess(soc, PXA_AC97_BASE + MODR, 4, false, &v))
                out.push_back(uint16_t(v));
        }
        return out;
    }

    SoC* soc = nullptr;
    WM9705* wm = nullptr;
};

TEST_F(Wm9705, IdentityAndResetValues)
{
    // DIGI2 (0x78) is left out because SetUp has already written it.
    const std::pair<uint32_t, uint16_t> regs[] = {
        {0x00, 0x6150}, {0x02, 0x8000}, {0x04, 0x8000}, {0x06, 0x8000}, {0x0A, 0x8000}, {0x0C, 0x8008},
        {0x0E, 0x8008}, {0x10, 0x8808}, {0x12, 0x8808}, {0x14, 0x8808}, {0x16, 0x8808}, {0x18, 0x8808},
        {0x1A, 0},      {0x1C, 0x8000}, {0x20, 0},      {0x26, 0x000F}, {0x2A, 0},      {0x2C, 0xBB80},
        {0x32, 0xBB80}, {0x5A, 0},      {0x5C, 0},      {0x74, 0},      {0x76, 0},      {0x7A, 0},
        {0x7C, 0x574D}, {0x7E, 0x4C05},
    };
    for (const auto& [reg, val] : regs)
        EXPECT_EQ(read(reg), val) << "register " << reg;
}

TEST_F(Wm9705, EveryAccessIsTracedAndUnknownRegistersAreRefused)
{
    uint16_t v = 0;
    std::string err = quiet([&] { v = z72CodecRead(soc, RESET); });
    EXPECT_EQ(v, 0x6150);
    EXPECT_EQ(err, "codec read [0x0000]\ncodec read [0x0000]\n") << "the controller reads twice";
    err = quiet([&] { write(0x02, 0x1F1F); });
    EXPECT_EQ(err, "codec wri 0x1f1f -> [0x0002]\n");

    err = quiet([&] { EXPECT_FALSE(z72CodecTryRead(soc, 0x28, &v)); });
    EXPECT_EQ(err, "codec read [0x0028]\nunknown reg\ncodec read [0x0028]\nunknown reg\n");
    // RESET, DIGI_RES, 0x7C and 0x7E can be read but refuse writes, with the same trace as the
    // unknown registers 0x08 and 0x28. A write is traced once, not twice like a read.
    for (uint32_t reg : {0x00u, 0x08u, 0x28u, 0x7Au, 0x7Cu, 0x7Eu}) {
        err = quiet([&] { EXPECT_FALSE(z72CodecTryWrite(soc, reg, 0x1234)) << "register " << reg; });
        char want[64];
        snprintf(want, sizeof want, "codec wri 0x1234 -> [0x%04x]\nunknown reg\n", reg);
        EXPECT_EQ(err, want);
    }
    EXPECT_EQ(read(RESET), 0x6150) << "a write to RESET resets nothing";
}

TEST_F(Wm9705, StorageRegistersKeepWrites)
{
    const uint32_t storage[] = {0x02, 0x04, 0x06, 0x0A, 0x0C, 0x0E, 0x10, 0x12, 0x14, 0x16, 0x18, 0x1A,
                                0x1C, 0x20, 0x26, 0x2A, 0x2C, 0x32, 0x5A, 0x5C, 0x74, 0x76, 0x78};
    // Each register gets its own value, 0x76 for instance 0x0176, and all are written before any
    // is read, so two registers sharing storage would show. No tick runs in between, so the
    // digitiser changes nothing.
    quiet([&] {
        for (uint32_t reg : storage)
            write(reg, uint16_t(0x0100 + reg));
    });
    for (uint32_t reg : storage)
        EXPECT_EQ(read(reg), 0x0100 + reg) << "register " << reg;
}

TEST_F(Wm9705, OtherSlotsAnswerNothing)
{
    // Writing ones clears both done bits, so the check at the end speaks for the accesses below
    // alone.
    pxaWrite(soc, PXA_AC97_BASE + GSR, GSR_SDONE | GSR_CDONE);
    const std::string err = quiet([&] {
        for (uint32_t window : {0x300u, 0x400u}) {
            pxaWrite(soc, PXA_AC97_BASE + window, 1);
            // The first read only starts the codec access; the second fetches its result. Codec
            // registers lie at twice their number, so 0x7C is at offset 0xF8 of a window.
            ac97(window + 0x7C * 2);
            EXPECT_EQ(ac97(window + 0x7C * 2), 0u) << window;
        }
    });
    EXPECT_EQ(ac97(GSR) & (GSR_SDONE | GSR_CDONE), 0u);
    EXPECT_EQ(err, "") << "silently";
}

// A polled word carries the pen as it was at the conversion, and a pen-up
// call leaves the last position and pressure in place.
TEST_F(Wm9705, PolledWordsCarryThePenOfTheirConversion)
{
    wm9705setPen(wm, 0x123, 0x456, 0x789);
    EXPECT_EQ(poll(X), PEN | 0x1123);
    EXPECT_EQ(read(DIGI1), adsel(X)) << "poll bit cleared";
    EXPECT_EQ(poll(Y), PEN | 0x2456);
    EXPECT_EQ(poll(PRESSURE), PEN | 0x3789);
    EXPECT_EQ(poll(0), PEN) << "no input: just the pen bit";
    // A negative x lifts the pen; the other arguments are then ignored, as the unchanged pressure
    // below shows.
    wm9705setPen(wm, -1, 5, 0);
    EXPECT_EQ(read(DIGI_RES), PEN) << "the stored word keeps its pen bit";
    EXPECT_EQ(poll(X), 0x1123) << "the last position, pen up";
    EXPECT_EQ(poll(PRESSURE), 0x3789);
    EXPECT_EQ(poll(0), 0x0000);
}

TEST_F(Wm9705, AuxiliaryInputsAreMillivoltsAgainstThe3V3Reference)
{
    // Counts match mV * 4096 / 3300 rounded down: 1900 mV gives 2358. At 3300 mV that would be
    // 4096, one more than 12 bits hold, hence the clamp to 0xFFF.
    struct Case {
        WM9705auxPin pin;
        unsigned input;
        uint32_t mV;
        uint16_t counts;
    } const cases[] = {
        {WM9705auxPinBmon, BMON, 1400, 1737}, {WM9705auxPinAux, AUX, 1200, 1489},
        {WM9705auxPinPhone, PHONE, 1900, 2358}, {WM9705auxPinPcBeep, PCBEEP, 0, 0},
        {WM9705auxPinPcBeep, PCBEEP, 3300, 0xFFF},  // full scale saturates
        {WM9705auxPinBmon, BMON, 0xFFFFFFFF, 0xFFF},
    };
    for (const Case& c : cases) {
        wm9705setAuxVoltage(wm, c.pin, c.mV);
        EXPECT_EQ(poll(c.input), adsel(c.input) | c.counts) << c.mV << " mV";
    }
    wm9705setAuxVoltage(wm, WM9705auxPinPhone, 1900);
    // 2358 is 0x936, under input 6 in bits 12-14; the pen bit then turns 0x6936 into 0xE936.
    EXPECT_EQ(poll(PHONE), 0x6936) << "pen up";
    wm9705setPen(wm, 1, 1, 1);
    EXPECT_EQ(poll(PHONE), 0xE936) << "pen down";
}

TEST_F(Wm9705, UnpolledConversionsRunEveryTickUnlessDigi2AsksForThePen)
{
    quiet([&] {
        write(DIGI2, 0);
        write(DIGI1, SLEN | adsel(PRESSURE));
    });
    // Nothing has touched the pen yet, so pressure is 0 and only the input number remains.
    EXPECT_EQ(slotWordsOfTicks(2), (std::vector<uint16_t>{0x3000, 0x3000})) << "pen up, DIGI2 bit 12 clear";
    quiet([&] { write(DIGI2, PRP); });
    EXPECT_EQ(slotWordsOfTicks(2), std::vector<uint16_t>{}) << "pen up, bit 12 set";
    wm9705setPen(wm, 1, 2, 0x42);
    EXPECT_EQ(slotWordsOfTicks(2), (std::vector<uint16_t>{0xB042, 0xB042})) << "pen down";
}

// Coordinate mode in the modem slot: X now, Y at the next tick, the ADSEL
// input after it when one is selected; each with its pen bit.
TEST_F(Wm9705, CoordinateModeSendsOneWordPerTickInTheModemSlot)
{
    wm9705setPen(wm, 0x321, 0x654, 0x0AB);
    quiet([&] { write(DIGI1, COO | SLEN); });
    EXPECT_EQ(slotWordsOfTicks(4), (std::vector<uint16_t>{0x9321, 0xA654, 0x9321, 0xA654}));
    quiet([&] { write(DIGI1, COO | SLEN | adsel(PRESSURE)); });
    // The fourth tick starts a new round, which leaves its Y and pressure queued for the pen-up
    // check below.
    EXPECT_EQ(slotWordsOfTicks(4), (std::vector<uint16_t>{0x9321, 0xA654, 0xB0AB, 0x9321}));
    wm9705setPen(wm, -1, -1, 0);
    quiet([&] { write(DIGI1, COO | SLEN); });
    // Rewriting DIGI1 does not empty the queue, and the queued words keep the pen bit of their
    // conversion. The third tick adds nothing because SetUp's PRP is still set.
    EXPECT_EQ(slotWordsOfTicks(3), (std::vector<uint16_t>{0xA654, 0xB0AB})) << "the queue drains, then pen up waits";
    // POLL converts once even with PRP set and the pen up: X, then Y, then nothing on the third
    // tick.
    quiet([&] { write(DIGI1, POLL | COO | SLEN); });
    EXPECT_EQ(slotWordsOfTicks(3), (std::vector<uint16_t>{0x1321, 0x2654})) << "pen up: the last position";
    wm9705setPen(wm, 5, 5, 5);
    quiet([&] { write(DIGI1, COO | SLEN | 1); });
    EXPECT_EQ(slotWordsOfTicks(3), std::vector<uint16_t>{}) << "a slot other than 5 gets nothing";
}

// With WAIT, a result in DIGI_RES holds the next conversion until it is read.
TEST_F(Wm9705, WaitHoldsTheDigitiserUntilTheResultIsRead)
{
    quiet([&] {
        // This also clears PRP, so conversions do not depend on the pen.
        write(DIGI2, WAIT);
        write(DIGI1, adsel(X));
    });
    wm9705setPen(wm, 7, 0, 0);
    wm9705periodic(wm);
    wm9705setPen(wm, 8, 0, 0);
    wm9705periodic(wm);
    // The second tick saw x = 8 but had to keep 7. This read releases the digitiser for the next
    // tick; the mask drops the pen bit and input number.
    EXPECT_EQ(read(DIGI_RES) & 0xFFF, 7) << "held";
    wm9705periodic(wm);
    EXPECT_EQ(read(DIGI_RES) & 0xFFF, 8) << "read, so converted again";
}

TEST_F(Wm9705, AudioSlotsDrainPlaybackAndRecordSilence)
{
    // The shared check gets the tick as a callback, since wm9705periodic needs this codec's own
    // pointer.
    z72CodecExpectAudioSlotsDrainPlaybackAndRecordSilence(soc, [this] { wm9705periodic(wm); });
}

}  // namespace
