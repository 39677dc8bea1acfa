// The Dell Axim X3 board over the real SoC: its fixed values, the input
// levels it drives, the second flash bank, the SD host and the CPLD on the
// bus, the fifteen GPIO keys, and the stylus and auxiliary inputs as the
// WM9705 digitises them.
#include "device.h"
#include "keys.h"
#include "pxa_GPIO.h"
#include "pxa_board.h"
#include "pxa_harness.h"
#include "z72_codec.h"

#include <SDL.h>
#include <gtest/gtest.h>
#include <optional>
#include <vector>

// The harness's run helpers hook into the null board; this program has the
// real board and only boots and reaches the bus.
NullBoard nullBoard;

namespace {

constexpr uint32_t CODEC_PERIOD = 0x80;
constexpr uint32_t W86L488_GPIO = 0x0C000000 + 2 * 4;
constexpr uint16_t DIGI1_POLL = 0x8000;

SoC* bootWithSd(uint32_t sdSectors)
{
    testing::internal::CaptureStderr();
    SoC* soc = boardBootWithSd(sdSectors);
    testing::internal::GetCapturedStderr();
    return soc;
}

// The chips trace their accesses.
template <typename F>
auto quiet(F f)
{
    testing::internal::CaptureStderr();
    auto r = f();
    testing::internal::GetCapturedStderr();
    return r;
}

TEST(X3Board, FixedValues)
{
    EXPECT_EQ(deviceGetSocRev(), 1u);
    EXPECT_EQ(deviceGetRamSize(), 0x4000000u);
    EXPECT_EQ(deviceGetRomMemType(), RomStrataflash16x2x);
    EXPECT_FALSE(deviceHasGrafArea());
}

TEST(X3Board, InputLevelsAndTheSdCard)
{
    SoC* soc = bootWithSd(0);
    for (uint8_t pin : {1, 5, 58, 59, 60, 61, 62, 63})
        EXPECT_TRUE(boardGpio(soc, pin)) << "GPIO " << int(pin);
    EXPECT_TRUE(boardGpio(soc, 0)) << "power key up";
    for (uint8_t pin : {13, 3, 2, 4, 11, 9, 16, 23, 22, 84, 82, 85, 81, 83})
        EXPECT_FALSE(boardGpio(soc, pin)) << "key on GPIO " << int(pin) << " up";
    EXPECT_EQ(quiet([&] {
                  uint16_t v = 0;
                  EXPECT_TRUE(pxaTryAccess(soc, W86L488_GPIO, 2, false, &v));
                  return v;
              }),
              0x2600)
        << "no card";
    SoC* withCard = bootWithSd(8);
    EXPECT_EQ(quiet([&] {
                  uint16_t v = 0;
                  EXPECT_TRUE(pxaTryAccess(withCard, W86L488_GPIO, 2, false, &v));
                  return v;
              }),
              0x2500)
        << "the SD host has the same card as the MMC host";
}

TEST(X3Board, SecondFlashBankAndCpld)
{
    SoC* soc = bootWithSd(0);
    for (uint32_t pa : {0x04000000u, 0x04001234u, 0x05FFFFFCu})
        EXPECT_EQ(pxaRead(soc, pa), 0xFFFFFFFFu) << std::hex << pa << ": erased";
    // Two chips side by side: the read-identifier command to both, then
    // each half of a word answers with Intel's manufacturer code.
    pxaWrite(soc, 0x04000000, 0x00900090);
    EXPECT_EQ(pxaRead(soc, 0x04000000), 0x00890089u);
    pxaWrite(soc, 0x04000000, 0x00FF00FF);
    EXPECT_EQ(pxaRead(soc, 0x04000000), 0xFFFFFFFFu) << "back to array reads";

    uint32_t v = 0x1234;
    EXPECT_TRUE(quiet([&] { return pxaTryAccess(soc, 0x08000000, 4, true, &v); })) << "the CPLD latch";
}

TEST(X3Board, EachKeyDrivesItsGpio)
{
    const struct {
        uint32_t key;
        std::vector<uint8_t> pins;
        bool activeHigh;
    } cases[] = {
        {SDLK_ESCAPE, {0}, false}, {SDLK_F1, {13}, true},       {SDLK_F2, {3}, true},
        {SDLK_F3, {2}, true},      {SDLK_F4, {4}, true},        {SDLK_F5, {11, 9}, true},
        {SDLK_PAGEUP, {16}, true}, {SDLK_PAGEDOWN, {23}, true}, {SDLK_HOME, {22}, true},
        {SDLK_DOWN, {84}, true},   {SDLK_UP, {82}, true},       {SDLK_LEFT, {85}, true},
        {SDLK_RIGHT, {81}, true},  {SDLK_RETURN, {83}, true},
    };
    SoC* soc = bootWithSd(0);
    for (const auto& c : cases) {
        SCOPED_TRACE(SDL_GetKeyName(c.key));
        deviceKey(c.key, true);
        keypadSdlKeyEvt(soc->kp, c.key, true);
        for (uint8_t pin : c.pins)
            EXPECT_EQ(boardGpio(soc, pin), c.activeHigh) << "held, GPIO " << int(pin);
        deviceKey(c.key, false);
        keypadSdlKeyEvt(soc->kp, c.key, false);
        for (uint8_t pin : c.pins)
            EXPECT_EQ(boardGpio(soc, pin), !c.activeHigh) << "released, GPIO " << int(pin);
    }
}

// One polled conversion of input `adsel`, the board's periodic step ticking
// the codec; the data word as DIGI_RES holds it.
uint16_t poll(SoC* soc, unsigned adsel)
{
    return quiet([&] { return z72CodecPoll(soc, adsel, [] { devicePeriodic(CODEC_PERIOD); }); });
}

std::optional<Pen> digitised(SoC* soc, int x, int y)
{
    deviceTouch(x, y);
    const uint16_t px = poll(soc, 1), py = poll(soc, 2), pz = poll(soc, 3);
    if (!(px & 0x8000))
        return std::nullopt;
    return Pen{uint16_t(px & 0xFFF), uint16_t(py & 0xFFF), uint16_t(pz & 0xFFF)};
}

TEST(X3Board, StylusMapping)
{
    SoC* soc = bootWithSd(0);
    struct Case {
        int x, y;
        std::optional<Pen> pen;
    } const cases[] = {
        {0, 0, Pen{3930, 3864, 1000}},
        {240, 320, Pen{330, 344, 1000}},
        {239, 319, Pen{345, 355, 1000}},  // the screen's last pixel
        {262, 0, Pen{0, 3864, 1000}},
        {263, 0, std::nullopt},  // X negative: pen up
        {0, 351, Pen{3930, 3, 1000}},
        {0, 352, std::nullopt},
        {4500, 0, std::nullopt},  // -63570 would wrap round to 1966 in 16 bits
        {-1, 10, std::nullopt},
        {10, -1, std::nullopt},
        {-1, -1, std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(digitised(soc, c.x, c.y), c.pen) << "pixel " << c.x << ", " << c.y;
}

TEST(X3Board, AuxiliaryInputs)
{
    SoC* soc = bootWithSd(0);
    deviceTouch(-1, -1);
    EXPECT_EQ(poll(soc, 4), 0x4000 | 1737) << "battery monitor, 1400 mV";
    EXPECT_EQ(poll(soc, 5), 0x5000 | 1489) << "aux, 1200 mV";
    EXPECT_EQ(poll(soc, 6), 0x6936) << "phone, 1900 mV";
    deviceTouch(5, 5);
    EXPECT_EQ(poll(soc, 6), 0xE936) << "the pen-down flag in every word";
}

TEST(X3Board, CodecTicksEvery128Turns)
{
    SoC* soc = bootWithSd(0);
    constexpr uint16_t BMON = 4 << 12;
    constexpr uint32_t DIGI1 = 0x76;
    quiet([&] {
        z72CodecWrite(soc, DIGI1, DIGI1_POLL | BMON);
        return 0;
    });
    devicePeriodic(CODEC_PERIOD - 1);
    devicePeriodic(CODEC_PERIOD + 0x40);
    EXPECT_EQ(quiet([&] { return z72CodecRead(soc, DIGI1); }), DIGI1_POLL | BMON) << "no tick";
    devicePeriodic(3 * CODEC_PERIOD);
    EXPECT_EQ(quiet([&] { return z72CodecRead(soc, DIGI1); }), BMON) << "the poll ran";
}

}  // namespace
