// The Palm Tungsten E2 board over the real PXA25x: its fixed values, the
// input levels it drives, the ten hardware keys, the stylus mapping as the
// codec digitises it, and the NAND flash on the memory bus with its ready
// line.
#include "device.h"
#include "pxa_harness.h"
#include "pxa_board.h"

#include <SDL.h>
#include <gtest/gtest.h>

// The harness's run helpers hook into the null board; this program has the
// real board and only boots and reaches the bus.
NullBoard nullBoard;

namespace {

constexpr uint8_t GPIO_SD_DETECT = 10, GPIO_PEN_DOWN = 50, GPIO_NAND_READY = 79;
constexpr uint32_t NAND_PERIOD = 0x100;
constexpr BoardNandBus kNand = {0x04000002, 0x04000004, 0x04000000};
constexpr uint64_t NAND_IMAGE_SIZE = 34603008, PAGE_SIZE = 528;

constexpr BoardKeyPin kKeys[] = {
    {SDLK_F1, 11},   {SDLK_F2, 13},   {SDLK_F3, 7},     {SDLK_F4, 5},      {SDLK_DOWN, 21},
    {SDLK_UP, 22},   {SDLK_LEFT, 19}, {SDLK_RIGHT, 20}, {SDLK_RETURN, 14}, {SDLK_ESCAPE, 2},
};

TEST(Te2Board, FixedValues)
{
    EXPECT_EQ(deviceGetSocRev(), 0u);
    EXPECT_EQ(deviceGetRamSize(), 0x2000000u);
    EXPECT_EQ(deviceGetRomMemType(), RomWriteError);
    EXPECT_TRUE(deviceHasGrafArea());
}

TEST(Te2Board, InputLevelsAndTheSdCardDetect)
{
    SoC* soc = boardBootWithSd(0);
    for (uint8_t pin : {1, 4, 40, 52})
        EXPECT_TRUE(boardGpio(soc, pin)) << "GPIO " << int(pin);
    EXPECT_FALSE(boardGpio(soc, 12));
    EXPECT_TRUE(boardGpio(soc, GPIO_SD_DETECT)) << "no card";
    EXPECT_FALSE(boardGpio(soc, GPIO_PEN_DOWN));
    EXPECT_FALSE(boardGpio(boardBootWithSd(8), GPIO_SD_DETECT)) << "a card";
}

TEST(Te2Board, EachKeyPullsItsOwnGpioLowWhileHeld)
{
    boardExpectGpioKeys(boardBootWithSd(0), kKeys);
}

TEST(Te2Board, StylusMapping)
{
    const BoardTouchCase cases[] = {
        {0, 0, Pen{310, 280, 1000}},
        {100, 200, Pen{1410, 1880, 1000}},
        {319, 439, Pen{3819, 3792, 1000}},  // the writing area's last pixel
        {2950, 0, Pen{32760 & 0xFFF, 280, 1000}},  // the largest X that is still a pen position
        {2951, 0, std::nullopt},
        {0, 4060, Pen{310, 32760 & 0xFFF, 1000}},
        {0, 4061, std::nullopt},
        {-1, 10, std::nullopt},
        {10, -1, std::nullopt},
        {-1, -1, std::nullopt},
    };
    boardExpectStylusMapping(boardBootWithSd(0), GPIO_PEN_DOWN, cases);
}

TEST(Te2Board, CodecTicksEvery2048TurnsAndReadsTheBattery)
{
    boardExpectCodecTicksEvery2048TurnsAndReadsTheBattery(boardBootWithSd(0));
}

// Once ready the chip answers its ID on the data address.
TEST(Te2Board, NandReadyLineAndId)
{
    SoC* soc = boardBootWithSd(0);
    boardExpectNandReadyAfterItsFirstTick(soc, GPIO_NAND_READY);
    EXPECT_EQ(boardNandReadId(soc, kNand, 2), (std::vector<uint8_t>{0xEC, 0x75}));
    // Bit 0 is not decoded: 0x04000001 is a data cycle too.
    EXPECT_EQ(boardNandReadId(soc, {kNand.cle, kNand.ale, 0x04000001}, 2), (std::vector<uint8_t>{0xEC, 0x75}));
    uint8_t b = 0;
    EXPECT_FALSE(pxaTryAccess(soc, 0x04000006, 1, false, &b)) << "no latch there";
    uint16_t h = 0;
    testing::internal::CaptureStderr();
    EXPECT_FALSE(pxaTryAccess(soc, kNand.data, 2, false, &h));
    EXPECT_NE(testing::internal::GetCapturedStderr().find("Unexpected read of 2 bytes"), std::string::npos);
}

// A page of the image, read in area A from its first byte.
TEST(Te2Board, NandImageIsTheChipsContents)
{
    const std::vector<uint8_t> marker = {0x12, 0x34, 0x56, 0x78};
    constexpr uint32_t PAGE = 0x1234;
    SoC* soc = boardBootWithSd(0, boardNandImage(NAND_IMAGE_SIZE, PAGE * PAGE_SIZE, marker));
    devicePeriodic(NAND_PERIOD);
    boardNandCommand(soc, kNand, 0x00);
    for (uint8_t a : {uint8_t(0), uint8_t(PAGE & 0xFF), uint8_t(PAGE >> 8)})
        boardNandAddress(soc, kNand, a);
    std::vector<uint8_t> got;
    for (size_t i = 0; i < marker.size() + 1; i++)
        got.push_back(boardNandData(soc, kNand));
    EXPECT_EQ(got, (std::vector<uint8_t>{0x12, 0x34, 0x56, 0x78, 0x00}));
}

TEST(Te2Board, WithoutAnImageTheChipIsErased)
{
    SoC* soc = boardBootWithSd(0);
    devicePeriodic(NAND_PERIOD);
    boardNandCommand(soc, kNand, 0x00);
    for (int i = 0; i < 3; i++)
        boardNandAddress(soc, kNand, 0);
    for (int i = 0; i < 8; i++)
        EXPECT_EQ(boardNandData(soc, kNand), 0xFF);
}

TEST(Te2BoardDeathTest, AShortNandImageStopsStartUp)
{
    EXPECT_DEATH(boardBootWithSd(0, boardNandImage(NAND_IMAGE_SIZE - 1, 0, {0})), "Cannot init underlying NAND\n");
}

}  // namespace
