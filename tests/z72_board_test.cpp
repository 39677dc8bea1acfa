// The Palm Zire 72 board over the real SoC: its fixed values, the input
// levels it drives, the power key, the RAM window and the stylus mapping as
// the codec digitises it.
#include "device.h"
#include "keys.h"
#include "pxa_harness.h"
#include "pxa_board.h"

#include <SDL.h>
#include <gtest/gtest.h>

// The harness's run helpers hook into the null board; this program has the
// real board and only boots and reaches the bus.
NullBoard nullBoard;

namespace {

constexpr uint8_t GPIO_POWER = 0, GPIO_1 = 1, GPIO_SD_DETECT = 14, GPIO_PEN_DOWN = 27, GPIO_37 = 37;

TEST(Z72Board, FixedValues)
{
    EXPECT_EQ(deviceGetSocRev(), 2u);
    EXPECT_EQ(deviceGetRamSize(), 0x2000000u);
    EXPECT_EQ(deviceGetRomMemType(), RomWriteError);
    EXPECT_TRUE(deviceHasGrafArea());
}

TEST(Z72Board, InputLevelsAndTheSdCardDetect)
{
    SoC* soc = boardBootWithSd(0);
    EXPECT_TRUE(boardGpio(soc, GPIO_1));
    EXPECT_TRUE(boardGpio(soc, GPIO_SD_DETECT)) << "no card";
    EXPECT_TRUE(boardGpio(soc, GPIO_37));
    EXPECT_TRUE(boardGpio(soc, GPIO_POWER)) << "power key up";
    EXPECT_FALSE(boardGpio(soc, GPIO_PEN_DOWN));
    EXPECT_FALSE(boardGpio(boardBootWithSd(8), GPIO_SD_DETECT)) << "a card";
}

TEST(Z72Board, EscapeIsThePowerKeyOnGpio0)
{
    SoC* soc = boardBootWithSd(0);
    keypadSdlKeyEvt(soc->kp, SDLK_ESCAPE, true);
    EXPECT_FALSE(boardGpio(soc, GPIO_POWER)) << "low while held";
    deviceKey(SDLK_ESCAPE, false);
    keypadSdlKeyEvt(soc->kp, SDLK_ESCAPE, false);
    EXPECT_TRUE(boardGpio(soc, GPIO_POWER));
}

TEST(Z72Board, RamWindowStartsZeroedAndHolds64Bytes)
{
    SoC* soc = boardBootWithSd(0);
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

TEST(Z72Board, StylusMapping)
{
    const BoardTouchCase cases[] = {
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
    boardExpectStylusMapping(boardBootWithSd(0), GPIO_PEN_DOWN, cases);
}

TEST(Z72Board, CodecTicksEvery2048TurnsAndReadsTheBattery)
{
    boardExpectCodecTicksEvery2048TurnsAndReadsTheBattery(boardBootWithSd(0));
}

}  // namespace
