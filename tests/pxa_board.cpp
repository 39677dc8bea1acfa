/*
 * Checks shared by the tests of PXA boards: keys on GPIO pins, the stylus and battery read through
 * the codec, and the NAND chip's bus cycles and ready line. The caller passes the SoC along with
 * the board's own pins and addresses. Board time is driven by hand: devicePeriodic is given a turn
 * number, and the codec and NAND steps happen only on multiples of their periods, so the checks
 * choose turns that do or do not qualify.
 */
#include "pxa_board.h"

#include "device.h"
#include "keys.h"
#include "pxa_GPIO.h"
#include "pxa_harness.h"
#include "z72_codec.h"

#include <gtest/gtest.h>
#include <unistd.h>

namespace {
constexpr uint32_t CODEC_PERIOD = 0x800, NAND_PERIOD = 0x100;
}  // namespace

bool boardGpio(SoC* soc, uint8_t pin)
{
    // The level registers of pins 0 to 95 are consecutive words, that of pins 96 and up lies at
    // 0x100. Pin 45 is bit 13 of the word at 4, pin 100 bit 4 of the word at 0x100.
    return pxaRead(soc, PXA_GPIO_BASE + (pin / 32 == 3 ? 0x100 : 4 * (pin / 32))) >> (pin % 32) & 1;
}

void boardExpectGpioKeys(SoC* soc, std::span<const BoardKeyPin> keys)
{
    for (const BoardKeyPin& k : keys)
        EXPECT_TRUE(boardGpio(soc, k.gpio)) << "key up on GPIO " << int(k.gpio);
    // Keys are active low. Each is pressed alone and must pull down its own pin and no other, and
    // it is released before the next one.
    for (const BoardKeyPin& k : keys) {
        // The event goes to both the device and the SoC's keypad, so the check works whichever of
        // them drives the pin.
        deviceKey(k.sdlKey, true);
        keypadSdlKeyEvt(soc->kp, k.sdlKey, true);
        for (const BoardKeyPin& other : keys)
            EXPECT_EQ(boardGpio(soc, other.gpio), &other != &k)
                << "key on GPIO " << int(k.gpio) << ", GPIO " << int(other.gpio);
        deviceKey(k.sdlKey, false);
        keypadSdlKeyEvt(soc->kp, k.sdlKey, false);
        EXPECT_TRUE(boardGpio(soc, k.gpio)) << "released, GPIO " << int(k.gpio);
    }
}

std::ostream& operator<<(std::ostream& os, const Pen& p)
{
    return os << "(" << p.x << ", " << p.y << ", " << p.z << ")";
}

std::optional<Pen> boardDigitised(SoC* soc, int x, int y, uint8_t penDownPin)
{
    deviceTouch(x, y);
    const auto tick = [] { devicePeriodic(CODEC_PERIOD); };
    // Three separate conversions, each finished by a tick on a codec turn. Bit 15 of a result says
    // the pen is down, the low 12 bits are the reading.
    const uint16_t px = z72CodecPoll(soc, 1, tick), py = z72CodecPoll(soc, 2, tick), pz = z72CodecPoll(soc, 3, tick);
    EXPECT_EQ(boardGpio(soc, penDownPin), (px & 0x8000) != 0) << "pen-down line";
    if (!(px & 0x8000))
        return std::nullopt;
    return Pen{uint16_t(px & 0xFFF), uint16_t(py & 0xFFF), uint16_t(pz & 0xFFF)};
}

void boardExpectStylusMapping(SoC* soc, uint8_t penDownPin, std::span<const BoardTouchCase> cases)
{
    constexpr uint32_t GPIOSHARE = 0x56;
    constexpr uint16_t GPIOSHARE_PENDOWN_ON = 0xF836;
    // This comes before the first case because boardDigitised compares the pen-down pin with the
    // codec's answer every time.
    z72CodecWrite(soc, GPIOSHARE, GPIOSHARE_PENDOWN_ON);
    for (const BoardTouchCase& c : cases)
        EXPECT_EQ(boardDigitised(soc, c.x, c.y, penDownPin), c.pen) << "pixel " << c.x << ", " << c.y;
}

void boardExpectCodecTicksEvery2048TurnsAndReadsTheBattery(SoC* soc)
{
    constexpr uint16_t BMON = 6 << 12;
    z72CodecWrite(soc, WM9712L_DIGI1, WM9712L_DIGI1_POLL | BMON);
    devicePeriodic(CODEC_PERIOD - 1);
    // Turn 2304 is a multiple of 256 but not of 2048, and 2047 is neither, so the poll request
    // must still be pending.
    devicePeriodic(CODEC_PERIOD + NAND_PERIOD);
    EXPECT_EQ(z72CodecRead(soc, WM9712L_DIGI1), WM9712L_DIGI1_POLL | BMON) << "no tick";
    // Turn 6144 is a codec turn; the finished conversion clears the poll bit.
    devicePeriodic(3 * CODEC_PERIOD);
    EXPECT_EQ(z72CodecRead(soc, WM9712L_DIGI1), BMON);
    EXPECT_EQ(z72CodecRead(soc, WM9712L_DIGI_RES), BMON | 1737) << "battery monitor";
}

namespace {
void boardPrvNandCycle(SoC* soc, uint32_t pa, uint8_t v)
{
    EXPECT_TRUE(pxaTryAccess(soc, pa, 1, true, &v)) << std::hex << "NAND cycle at 0x" << pa;
}
}  // namespace

void boardNandCommand(SoC* soc, const BoardNandBus& bus, uint8_t cmd)
{
    boardPrvNandCycle(soc, bus.cle, cmd);
}

void boardNandAddress(SoC* soc, const BoardNandBus& bus, uint8_t addr)
{
    boardPrvNandCycle(soc, bus.ale, addr);
}

uint8_t boardNandData(SoC* soc, const BoardNandBus& bus)
{
    uint8_t v = 0;
    // A refused read fails the test and returns 0.
    EXPECT_TRUE(pxaTryAccess(soc, bus.data, 1, false, &v)) << "NAND data read";
    return v;
}

std::vector<uint8_t> boardNandReadId(SoC* soc, const BoardNandBus& bus, unsigned n)
{
    constexpr uint8_t READ_ID = 0x90;
    // The order is fixed: command, then address 0, then one data read for each ID byte.
    boardNandCommand(soc, bus, READ_ID);
    boardNandAddress(soc, bus, 0);
    std::vector<uint8_t> id;
    for (unsigned i = 0; i < n; i++)
        id.push_back(boardNandData(soc, bus));
    return id;
}

void boardExpectNandReadyAfterItsFirstTick(SoC* soc, uint8_t readyPin)
{
    EXPECT_FALSE(boardGpio(soc, readyPin)) << "busy at power-on";
    // Turn 384 lies between two NAND turns; 768 below is one.
    devicePeriodic(NAND_PERIOD + NAND_PERIOD / 2);
    EXPECT_FALSE(boardGpio(soc, readyPin)) << "not a NAND turn";
    devicePeriodic(3 * NAND_PERIOD);
    EXPECT_TRUE(boardGpio(soc, readyPin));
}

// The caller owns the file and must close it, which also deletes it. Everything outside `bytes`
// reads as zero, and the result is null if no file could be made.
FILE* boardNandImage(uint64_t size, uint64_t offset, const std::vector<uint8_t>& bytes)
{
    FILE* f = tmpfile();
    EXPECT_NE(f, nullptr);
    if (!f)
        return nullptr;
    EXPECT_EQ(ftruncate(fileno(f), off_t(size)), 0);
    EXPECT_EQ(fseeko(f, off_t(offset), SEEK_SET), 0);
    EXPECT_EQ(fwrite(bytes.data(), 1, bytes.size(), f), bytes.size());
    // Writing left the position behind the data; readers start at the beginning.
    rewind(f);
    return f;
}
