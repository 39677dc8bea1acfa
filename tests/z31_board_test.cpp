// The Palm Zire 31 board over the real PXA25x: its fixed values, the input
// levels it drives, the eight hardware keys and the stylus mapping as the
// codec digitises it.
#include "device.h"
#include "pxa_harness.h"
#include "pxa_board.h"

#include <SDL.h>
#include <gtest/gtest.h>

// The harness's run helpers hook into the null board; this program has the
// real board and only boots and reaches the bus.
NullBoard nullBoard;

namespace {

constexpr uint8_t GPIO_SD_DETECT = 10, GPIO_PEN_DOWN = 50;

constexpr BoardKeyPin kKeys[] = {
    {SDLK_F1, 13},   {SDLK_F2, 11},     {SDLK_DOWN, 21},   {SDLK_UP, 22},
    {SDLK_LEFT, 19}, {SDLK_RIGHT, 20},  {SDLK_RETURN, 14}, {SDLK_ESCAPE, 2},
};

TEST(Z31Board, FixedValues)
{
    EXPECT_EQ(deviceGetSocRev(), 0u);
    EXPECT_EQ(deviceGetRamSize(), 0x1000000u);
    EXPECT_EQ(deviceGetRomMemType(), RomWriteError);
    EXPECT_TRUE(deviceHasGrafArea());
}

TEST(Z31Board, InputLevelsAndTheSdCardDetect)
{
    SoC* soc = boardBootWithSd(0);
    for (uint8_t pin : {1, 40})
        EXPECT_TRUE(boardGpio(soc, pin)) << "GPIO " << int(pin);
    for (uint8_t pin : {7, 9, 12})
        EXPECT_FALSE(boardGpio(soc, pin)) << "GPIO " << int(pin);
    EXPECT_TRUE(boardGpio(soc, GPIO_SD_DETECT)) << "no card";
    EXPECT_FALSE(boardGpio(soc, GPIO_PEN_DOWN));
    EXPECT_FALSE(boardGpio(boardBootWithSd(8), GPIO_SD_DETECT)) << "a card";
}

TEST(Z31Board, EachKeyPullsItsOwnGpioLowWhileHeld)
{
    boardExpectGpioKeys(boardBootWithSd(0), kKeys);
}

TEST(Z31Board, StylusMapping)
{
    const BoardTouchCase cases[] = {
        {0, 0, Pen{320, 3800, 1000}},
        {0, 237, Pen{320, 8, 1000}},  // the writing area's last row
        {0, 238, std::nullopt},
        {159, 100, Pen{3182, 2200, 1000}},
        {1802, 0, Pen{32756 & 0xFFF, 3800, 1000}},  // the largest X that is still a pen position
        {1803, 0, std::nullopt},
        {0, 5000, std::nullopt},  // would wrap round to a positive 16-bit value
        {-1, 10, std::nullopt},
        {10, -1, std::nullopt},
        {-1, -1, std::nullopt},
    };
    boardExpectStylusMapping(boardBootWithSd(0), GPIO_PEN_DOWN, cases);
}

TEST(Z31Board, CodecTicksEvery2048TurnsAndReadsTheBattery)
{
    boardExpectCodecTicksEvery2048TurnsAndReadsTheBattery(boardBootWithSd(0));
}

}  // namespace
