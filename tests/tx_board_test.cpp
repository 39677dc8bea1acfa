// The Palm TX board over the real PXA27x: its fixed values, the input levels
// it drives, the power key and the buttons on the keypad controller's matrix,
// the stylus mapping as the codec digitises it, the NAND flash on the memory
// bus with its ready line, and the no-RAM marker.
#include "device.h"
#include "keys.h"
#include "pxa270_KPC.h"
#include "pxa_harness.h"
#include "pxa_board.h"

#include <SDL.h>
#include <gtest/gtest.h>

// The harness's run helpers hook into the null board; this program has the
// real board and only boots and reaches the bus.
NullBoard nullBoard;

namespace {

constexpr uint8_t GPIO_POWER = 0, GPIO_SD_DETECT = 14, GPIO_NAND_READY = 18, GPIO_PEN_DOWN = 39;
constexpr uint32_t NAND_PERIOD = 0x100;
constexpr BoardNandBus kNand = {0x06000000, 0x05000000, 0x04000000};
constexpr uint64_t NAND_IMAGE_SIZE = 138412032, PAGE_SIZE = 2112;

TEST(TxBoard, FixedValues)
{
    EXPECT_EQ(deviceGetSocRev(), 2u);
    EXPECT_EQ(deviceGetRamSize(), 0x2000000u);
    EXPECT_EQ(deviceGetRomMemType(), RomWriteError);
    EXPECT_FALSE(deviceHasGrafArea());
}

TEST(TxBoard, InputLevelsAndTheSdCardDetect)
{
    SoC* soc = boardBootWithSd(0);
    for (uint8_t pin : {0, 1, 10, 37, 90})
        EXPECT_TRUE(boardGpio(soc, pin)) << "GPIO " << int(pin);
    EXPECT_TRUE(boardGpio(soc, GPIO_SD_DETECT)) << "no card";
    EXPECT_FALSE(boardGpio(soc, GPIO_PEN_DOWN));
    EXPECT_FALSE(boardGpio(boardBootWithSd(8), GPIO_SD_DETECT)) << "a card";
}

// The keypad controller scanning columns 0-2 and rows 0-3 on every change.
class TxKeys : public testing::Test {
protected:
    void SetUp() override
    {
        soc = boardBootWithSd(0);
        constexpr uint32_t ME = 1u << 12, ASACT = 1u << 29;
        pxaWrite(soc, PXA270_KPC_BASE, ME | ASACT | 2u << 23 | 3u << 26);
    }
    void key(uint32_t sdlKey, bool down)
    {
        deviceKey(sdlKey, down);
        keypadSdlKeyEvt(soc->kp, sdlKey, down);
    }
    // The closed contacts, bit (4 * column + row).
    uint32_t contacts()
    {
        const uint32_t mkp0 = pxaRead(soc, PXA270_KPC_BASE + 0x28), mkp1 = pxaRead(soc, PXA270_KPC_BASE + 0x30);
        return (mkp0 & 0xF) | (mkp0 >> 16 & 0xF) << 4 | (mkp1 & 0xF) << 8;
    }
    static uint32_t contact(unsigned col, unsigned row) { return 1u << (4 * col + row); }

    SoC* soc = nullptr;
};

TEST_F(TxKeys, EachButtonClosesItsMatrixContact)
{
    struct Case {
        uint32_t sdlKey;
        unsigned col, row;
    } const cases[] = {
        {SDLK_ESCAPE, 0, 0}, {SDLK_F2, 0, 1},     {SDLK_UP, 0, 2},   {SDLK_RIGHT, 0, 3}, {SDLK_F1, 1, 0},
        {SDLK_F3, 1, 1},     {SDLK_RETURN, 2, 0}, {SDLK_F4, 2, 1},   {SDLK_DOWN, 2, 2},  {SDLK_LEFT, 2, 3},
    };
    for (const Case& c : cases) {
        key(c.sdlKey, true);
        EXPECT_EQ(contacts(), contact(c.col, c.row)) << "key " << std::hex << c.sdlKey;
        key(c.sdlKey, false);
        EXPECT_EQ(contacts(), 0u) << "released, key " << std::hex << c.sdlKey;
    }
    key(SDLK_a, true);
    key(0, true);
    EXPECT_EQ(contacts(), 0u) << "keys outside the matrix, and code 0";
}

TEST_F(TxKeys, EscapeIsAlsoThePowerKeyOnGpio0)
{
    key(SDLK_ESCAPE, true);
    EXPECT_FALSE(boardGpio(soc, GPIO_POWER)) << "low while held";
    EXPECT_EQ(contacts(), contact(0, 0));
    key(SDLK_ESCAPE, false);
    EXPECT_TRUE(boardGpio(soc, GPIO_POWER));
    EXPECT_EQ(contacts(), 0u);
}

TEST_F(TxKeys, ARepeatedPressChangesNothingFurther)
{
    key(SDLK_F3, true);
    key(SDLK_F4, true);
    key(SDLK_F3, true);
    EXPECT_EQ(contacts(), contact(1, 1) | contact(2, 1));
    key(SDLK_F3, false);
    EXPECT_EQ(contacts(), contact(2, 1)) << "one release opens it";
}

TEST(TxBoard, StylusMapping)
{
    const BoardTouchCase cases[] = {
        {10, 0, Pen{410, 3800, 1000}},
        {0, 475, Pen{320, 0, 1000}},
        {0, 476, std::nullopt},
        {319, 200, Pen{3191, 2200, 1000}},
        {3605, 0, Pen{32765 & 0xFFF, 3800, 1000}},  // the largest X that is still a pen position
        {3606, 0, std::nullopt},
        {0, 5000, std::nullopt},
        {-1, 10, std::nullopt},
        {10, -1, std::nullopt},
        {-1, -1, std::nullopt},
    };
    boardExpectStylusMapping(boardBootWithSd(0), GPIO_PEN_DOWN, cases);
}

TEST(TxBoard, CodecTicksEvery2048TurnsAndReadsTheBattery)
{
    boardExpectCodecTicksEvery2048TurnsAndReadsTheBattery(boardBootWithSd(0));
}

TEST(TxBoard, NoRamMarkerNeverReadsBackWhatWasWritten)
{
    SoC* soc = boardBootWithSd(0);
    EXPECT_EQ(pxaRead(soc, 0xA5FFFFFC), 0xFFFFFFFFu);
    pxaWrite(soc, 0xA5FFFFFC, 0x12345678);
    EXPECT_EQ(pxaRead(soc, 0xA5FFFFFC), 0xEDCBA987u);
}

// Once ready the chip answers its ID; the low 24 address bits are not
// decoded.
TEST(TxBoard, NandReadyLineAndId)
{
    SoC* soc = boardBootWithSd(0);
    boardExpectNandReadyAfterItsFirstTick(soc, GPIO_NAND_READY);
    const std::vector<uint8_t> id = {0xEC, 0xF1, 0x00, 0x95, 0x40};
    EXPECT_EQ(boardNandReadId(soc, kNand, 5), id);
    EXPECT_EQ(boardNandReadId(soc, {0x06000001, 0x05ABCDEF, 0x04FFFFFF}, 5), id);
}

TEST(TxBoard, NandImageIsTheChipsContents)
{
    const std::vector<uint8_t> marker = {0x12, 0x34, 0x56, 0x78};
    constexpr uint32_t PAGE = 0xFEDC, COLUMN = 2048;  // in the page's spare bytes
    SoC* soc = boardBootWithSd(0, boardNandImage(NAND_IMAGE_SIZE, PAGE * PAGE_SIZE + COLUMN, marker));
    devicePeriodic(NAND_PERIOD);
    boardNandCommand(soc, kNand, 0x00);
    for (uint8_t a : {uint8_t(COLUMN & 0xFF), uint8_t(COLUMN >> 8), uint8_t(PAGE & 0xFF), uint8_t(PAGE >> 8)})
        boardNandAddress(soc, kNand, a);
    boardNandCommand(soc, kNand, 0x30);
    std::vector<uint8_t> got;
    for (size_t i = 0; i < marker.size() + 1; i++)
        got.push_back(boardNandData(soc, kNand));
    EXPECT_EQ(got, (std::vector<uint8_t>{0x12, 0x34, 0x56, 0x78, 0x00}));
}

TEST(TxBoardDeathTest, AShortNandImageStopsStartUp)
{
    EXPECT_DEATH(boardBootWithSd(0, boardNandImage(NAND_IMAGE_SIZE - 1, 0, {0})), "Cannot init underlying NAND\n");
}

}  // namespace
