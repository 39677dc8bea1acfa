// The Palm Zire 72 board over the real SoC: its fixed values, the input
// levels it drives, the power key, the RAM window and the stylus mapping as
// the codec digitises it.
#include "device.h"
#include "keys.h"
#include "pxa_GPIO.h"
#include "pxa_harness.h"
#include "z72_codec.h"

#include <SDL.h>
#include <gtest/gtest.h>
#include <optional>
#include <string>

// The harness's run helpers hook into the null board; this program has the
// real board and only boots and reaches the bus.
NullBoard nullBoard;

namespace {

constexpr uint32_t GPIOSHARE = 0x56;
constexpr uint8_t GPIO_POWER = 0, GPIO_1 = 1, GPIO_SD_DETECT = 14, GPIO_PEN_DOWN = 27, GPIO_37 = 37;
constexpr uint32_t CODEC_PERIOD = 0x800;

bool gpio(SoC* soc, uint8_t pin)
{
    return pxaRead(soc, PXA_GPIO_BASE + (pin / 32 == 3 ? 0x100 : 4 * (pin / 32))) >> (pin % 32) & 1;
}

bool sdNoSector(uint32_t, void*)
{
    return false;
}

bool sdNoSectorW(uint32_t, const void*)
{
    return false;
}

SoC* bootWithSd(uint32_t sdSectors)
{
    return socInit(nullptr, nullptr, 0, sdSectors, sdNoSector, sdNoSectorW, nullptr, -1, deviceGetSocRev());
}

TEST(Z72Board, FixedValues)
{
    EXPECT_EQ(deviceGetSocRev(), 2u);
    EXPECT_EQ(deviceGetRamSize(), 0x2000000u);
    EXPECT_EQ(deviceGetRomMemType(), RomWriteError);
    EXPECT_TRUE(deviceHasGrafArea());
}

TEST(Z72Board, InputLevelsAndTheSdCardDetect)
{
    SoC* soc = bootWithSd(0);
    EXPECT_TRUE(gpio(soc, GPIO_1));
    EXPECT_TRUE(gpio(soc, GPIO_SD_DETECT)) << "no card";
    EXPECT_TRUE(gpio(soc, GPIO_37));
    EXPECT_TRUE(gpio(soc, GPIO_POWER)) << "power key up";
    EXPECT_FALSE(gpio(soc, GPIO_PEN_DOWN));
    EXPECT_FALSE(gpio(bootWithSd(8), GPIO_SD_DETECT)) << "a card";
}

TEST(Z72Board, EscapeIsThePowerKeyOnGpio0)
{
    SoC* soc = bootWithSd(0);
    keypadSdlKeyEvt(soc->kp, SDLK_ESCAPE, true);
    EXPECT_FALSE(gpio(soc, GPIO_POWER)) << "low while held";
    deviceKey(SDLK_ESCAPE, false);
    keypadSdlKeyEvt(soc->kp, SDLK_ESCAPE, false);
    EXPECT_TRUE(gpio(soc, GPIO_POWER));
}

TEST(Z72Board, RamWindowStartsZeroedAndHolds64Bytes)
{
    SoC* soc = bootWithSd(0);
    for (uint32_t off = 0; off < 64; off += 4)
        EXPECT_EQ(pxaRead(soc, 0x04090000 + off), 0u) << off;
    pxaWrite(soc, 0x0409003C, 0x12345678);
    uint8_t b = 0;
    ASSERT_TRUE(pxaTryAccess(soc, 0x0409003F, 1, false, &b));
    EXPECT_EQ(b, 0x12);
    uint32_t v;
    EXPECT_FALSE(pxaTryAccess(soc, 0x04090040, 4, false, &v));
    EXPECT_FALSE(pxaTryAccess(soc, 0x0408FFFC, 4, false, &v));
}

struct Pen {
    uint16_t x, y, z;
    bool operator==(const Pen&) const = default;
};

std::ostream& operator<<(std::ostream& os, const Pen& p)
{
    return os << "(" << p.x << ", " << p.y << ", " << p.z << ")";
}

// What the digitiser reads after a touch at window pixel (x, y): the pen's
// X, Y and pressure, or nothing when the pen is up.
std::optional<Pen> digitised(SoC* soc, int x, int y)
{
    deviceTouch(x, y);
    const auto tick = [] { devicePeriodic(CODEC_PERIOD); };
    const uint16_t px = z72CodecPoll(soc, 1, tick), py = z72CodecPoll(soc, 2, tick), pz = z72CodecPoll(soc, 3, tick);
    EXPECT_EQ(gpio(soc, GPIO_PEN_DOWN), (px & 0x8000) != 0) << "pen-down line";
    if (!(px & 0x8000))
        return std::nullopt;
    return Pen{uint16_t(px & 0xFFF), uint16_t(py & 0xFFF), uint16_t(pz & 0xFFF)};
}

TEST(Z72Board, StylusMapping)
{
    SoC* soc = bootWithSd(0);
    z72CodecWrite(soc, GPIOSHARE, 0xF836);
    struct Case {
        int x, y;
        std::optional<Pen> pen;
    } const cases[] = {
        {0, 0, Pen{320, 3800, 1000}},
        {0, 475, Pen{320, 0, 1000}},
        {0, 476, std::nullopt},
        {319, 439, Pen{3191, 288, 1000}},   // the writing area's last pixel
        {3605, 0, Pen{32765 & 0xFFF, 3800, 1000}},  // the largest X that is still a pen position
        {3606, 0, std::nullopt},
        {0, 5000, std::nullopt},
        {-1, 10, std::nullopt},
        {10, -1, std::nullopt},
        {-1, -1, std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(digitised(soc, c.x, c.y), c.pen) << "pixel " << c.x << ", " << c.y;
}

TEST(Z72Board, CodecTicksEvery2048TurnsAndReadsTheBattery)
{
    SoC* soc = bootWithSd(0);
    constexpr uint16_t BMON = 6 << 12;
    z72CodecWrite(soc, WM9712L_DIGI1, WM9712L_DIGI1_POLL | BMON);
    devicePeriodic(CODEC_PERIOD - 1);
    devicePeriodic(CODEC_PERIOD + 0x400);
    EXPECT_EQ(z72CodecRead(soc, WM9712L_DIGI1), WM9712L_DIGI1_POLL | BMON) << "no tick";
    devicePeriodic(3 * CODEC_PERIOD);
    EXPECT_EQ(z72CodecRead(soc, WM9712L_DIGI1), BMON);
    EXPECT_EQ(z72CodecRead(soc, WM9712L_DIGI_RES), BMON | 1737) << "battery monitor";
}

}  // namespace
