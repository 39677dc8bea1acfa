/*
 * Lets board tests drive the real SoC from outside: boot it, touch it, then compare the polled
 * codec words with the pin levels on the bus.
 */
#include "wm9712l_board.h"

#include "device.h"
#include "pxa_GPIO.h"
#include "pxa_harness.h"
#include "z72_codec.h"

#include <gtest/gtest.h>

namespace {
constexpr uint32_t CODEC_PERIOD = 0x800;

bool sdNoSector(uint32_t, void*)
{
    return false;
}

bool sdNoSectorW(uint32_t, const void*)
{
    return false;
}
}  // namespace

SoC* boardBootWithSd(uint32_t sdSectors)
{
    return socInit(nullptr, nullptr, 0, sdSectors, sdNoSector, sdNoSectorW, nullptr, -1, deviceGetSocRev());
}

bool boardGpio(SoC* soc, uint8_t pin)
{
    // Pins 0-95 use three consecutive words and pins from 96 the one at 0x100: pin 84 is bit 20 at
    // offset 8.
    return pxaRead(soc, PXA_GPIO_BASE + (pin / 32 == 3 ? 0x100 : 4 * (pin / 32))) >> (pin % 32) & 1;
}

std::ostream& operator<<(std::ostream& os, const Pen& p)
{
    return os << "(" << p.x << ", " << p.y << ", " << p.z << ")";
}

std::optional<Pen> boardDigitised(SoC* soc, int x, int y, uint8_t penDownPin)
{
    deviceTouch(x, y);
    const auto tick = [] { devicePeriodic(CODEC_PERIOD); };
    const uint16_t px = z72CodecPoll(soc, 1, tick), py = z72CodecPoll(soc, 2, tick), pz = z72CodecPoll(soc, 3, tick);
    EXPECT_EQ(boardGpio(soc, penDownPin), (px & 0x8000) != 0) << "pen-down line";
    if (!(px & 0x8000))
        return std::nullopt;
    // The low 12 bits are the sample; bit 15, the pen-down flag, goes.
    return Pen{uint16_t(px & 0xFFF), uint16_t(py & 0xFFF), uint16_t(pz & 0xFFF)};
}
