// The Aceeca PDA32 or Palm Z22 board (S3C_BOARD_PDA32 says which) over its
// real SoC: the fixed values, the NAND chip and its ready line, the boot
// loader's copy of the image's first pages, the RAM window, the input
// levels, the hard keys, the battery input and the stylus mapping as the
// SoC's ADC converts them.
#include "RAM.h"
#include "bus.h"
#include "device.h"
#include "keys.h"
#include "s3c24xx_ADC.h"
#include "s3c24xx_GPIO.h"
#include "s3c24xx_NAND.h"
#include "socS3C24xx.h"

#include <SDL.h>
#include <cstdio>
#include <gtest/gtest.h>
#include <span>
#include <unistd.h>
#include <vector>

namespace {

struct PinLevel {
    uint8_t gpio;
    bool high;
};

struct BoardKey {
    uint32_t sdlKey;
    uint8_t gpio;
    bool activeHigh;
};

// A window pixel and the raw ADC reading it gives; a negative rawX: pen up.
struct TouchCase {
    int x, y;
    int rawX, rawY;
};

struct BoardCase {
    uint8_t socRev;
    uint32_t ramSize;
    bool grafArea;
    // The NAND chip: page and main-area bytes, size, the address cycles of a
    // read, and the controller's command and address registers.
    uint32_t pageBytes, mainBytes, chipBytes;
    unsigned readAddrCycles;
    uint32_t nfcmd, nfaddr;
    uint32_t nfconf;  // the controller's NFCONF at start-up, straps included
    std::span<const PinLevel> levels;
    std::span<const BoardKey> keys;
    uint32_t batteryRaw;  // ADC input 0
    std::span<const TouchCase> touches;
};

constexpr PinLevel kPda32Levels[] = {{162, true}, {125, true}, {126, false}, {127, false},
                                     {39, true},  {120, true}, {153, true}};
constexpr BoardKey kPda32Keys[] = {
    {SDLK_ESCAPE, 96, true}, {SDLK_F1, 97, false},    {SDLK_UP, 98, false},     {SDLK_DOWN, 99, false},
    {SDLK_LEFT, 102, false}, {SDLK_RIGHT, 103, false}, {SDLK_RETURN, 112, false}, {SDLK_F12, 113, true},
};
constexpr TouchCase kPda32Touches[] = {
    {0, 0, 85, 780},   {100, 100, 285, 640}, {319, 319, 723, 334},
    {0, 557, 85, 1},   {0, 558, -1, 0},      // Y = 780 - 781
    {469, 0, 1023, 780},
    {470, 0, -1, 0},   // X = 1025 is beyond the ADC's 10 bits
    {-1, 10, -1, 0},   {10, -1, -1, 0},      {-1, -1, -1, 0},
};

constexpr PinLevel kZ22Levels[] = {{113, false}};
constexpr BoardKey kZ22Keys[] = {
    {SDLK_F1, 98, false},    {SDLK_F2, 97, false},     {SDLK_DOWN, 101, false},  {SDLK_UP, 100, false},
    {SDLK_LEFT, 102, false}, {SDLK_RIGHT, 103, false}, {SDLK_RETURN, 99, false}, {SDLK_ESCAPE, 96, false},
};
constexpr TouchCase kZ22Touches[] = {
    {0, 0, 200, 880},   {100, 100, 580, 540}, {159, 219, 804, 136},  // the writing area's last pixel
    {0, 259, 200, 0},   {0, 260, -1, 0},      // Y = 880 - 884
    {216, 0, 1020, 880},
    {217, 0, -1, 0},    // X = 1024 is beyond the ADC's 10 bits
    {-1, 10, -1, 0},    {10, -1, -1, 0},      {-1, -1, -1, 0},
};

constexpr BoardCase kPda32 = {1,    0x4000000, false, 2112,  2048, 138412032, 4, 0x08, 0x0C, 0x1008, kPda32Levels,
                              kPda32Keys, 397, kPda32Touches};
constexpr BoardCase kZ22 = {0,    0x1000000, true, 528,  512, 34603008, 3, 0x04, 0x08, 0x0000, kZ22Levels,
                            kZ22Keys, 954, kZ22Touches};
constexpr const BoardCase& kBoard = S3C_BOARD_PDA32 ? kPda32 : kZ22;

constexpr uint32_t GPIO = S3C24XX_GPIO_BASE, GSTATUS0 = GPIO + 0xAC;
constexpr uint8_t GPIO_NAND_READY = 161;
constexpr uint32_t ADC = S3C24XX_ADC_BASE, ADCCON = ADC + 0x00, ADCTSC = ADC + 0x04, ADCDAT0 = ADC + 0x0C,
                   ADCDAT1 = ADC + 0x10;
constexpr uint32_t ADCTSC_AUTO_PST = 1u << 2, ADCCON_ECFLG = 1u << 15, ADCDAT_UP = 1u << 15;
constexpr uint32_t RAM4 = 0xA0000000, RAM4_SIZE = 2048;

SoC* boardBoot(FILE* nandFile = nullptr)
{
    return socInit(nullptr, nullptr, 0, 0, nullptr, nullptr, nandFile, -1, deviceGetSocRev());
}

// One SoC booted from an erased chip for the tests that leave it as they
// found it: each PDA32 boot holds a 132 MB chip.
SoC* erasedBoard()
{
    static SoC* soc = boardBoot();
    return soc;
}

// The pin's level as GPxDAT (or GSTATUS0 for the status inputs) shows it.
bool pinLevel(SoC* soc, uint8_t gpio)
{
    if (gpio >= S3C24XX_GPIO_SPECIAL_START)
        return busRead32(soc->mem, GSTATUS0) >> (gpio - S3C24XX_GPIO_SPECIAL_START) & 1;
    const unsigned bank = (gpio - S3C24XX_GPIO_BANK_START) / 16, pin = (gpio - S3C24XX_GPIO_BANK_START) % 16;
    const uint32_t dat = bank == 7 ? GPIO + 0xD4 : GPIO + 0x14 + 0x10 * bank;
    return busRead32(soc->mem, dat) >> pin & 1;
}

// One conversion of ADC input `mux`, or of the stylus with AUTO_PST: ADCDAT0
// and ADCDAT1 once the ADC's steps ran.
std::pair<uint32_t, uint32_t> adcConvert(SoC* soc, uint32_t adctsc, uint32_t mux = 0)
{
    busWrite32(soc->mem, ADCTSC, adctsc);
    busWrite32(soc->mem, ADCCON, mux << 3 | 1);
    for (int i = 0; i < 3; i++)
        s3c24xxAdcPeriodic(soc->adc);
    EXPECT_TRUE(busRead32(soc->mem, ADCCON) & ADCCON_ECFLG) << "conversion done";
    const uint32_t d0 = busRead32(soc->mem, ADCDAT0);
    return {d0, busRead32(soc->mem, ADCDAT1)};
}

TEST(S3cBoard, FixedValues)
{
    EXPECT_EQ(deviceGetSocRev(), kBoard.socRev);
    EXPECT_EQ(deviceGetRamSize(), kBoard.ramSize);
    EXPECT_EQ(deviceGetRomMemType(), RomWriteIgnore);
    EXPECT_EQ(deviceHasGrafArea(), kBoard.grafArea);
}

// Without an image the chip is erased, and so is the boot code the loader
// copied to the SRAM at 0; the loader waited for the chip, so its ready
// line is high.
TEST(S3cBoard, WithoutAnImageTheSramHoldsErasedFlash)
{
    SoC* soc = erasedBoard();
    EXPECT_EQ(soc->rom, nullptr);
    EXPECT_EQ(soc->sram->adr, 0u);
    unsigned notErased = 0;
    for (uint32_t i = 0; i < SRAM_SIZE; i++)
        notErased += soc->sramBuffer[i] != 0xFF;
    EXPECT_EQ(notErased, 0u);
    EXPECT_TRUE(pinLevel(soc, GPIO_NAND_READY));
}

// The chip goes busy once a read's address is complete and ready again at
// the controller's next tick of it; its ready line follows.
TEST(S3cBoard, NandReadyLineFollowsTheChip)
{
    SoC* soc = erasedBoard();
    busWrite32(soc->mem, S3C2440_NAND_BASE + kBoard.nfcmd, 0x00);
    for (unsigned i = 0; i < kBoard.readAddrCycles; i++) {
        EXPECT_TRUE(pinLevel(soc, GPIO_NAND_READY)) << "address cycle " << i;
        busWrite32(soc->mem, S3C2440_NAND_BASE + kBoard.nfaddr, 0);
    }
    EXPECT_FALSE(pinLevel(soc, GPIO_NAND_READY)) << "busy";
    s3c24xxNandPeriodic(soc->nand);
    EXPECT_TRUE(pinLevel(soc, GPIO_NAND_READY));
}

// The boot block is the main areas of the first pages back to back; no
// spare byte reaches the SRAM.
TEST(S3cBoard, BootLoaderCopiesTheImagesFirstPagesMainAreas)
{
    std::vector<uint8_t> head(SRAM_SIZE / kBoard.mainBytes * kBoard.pageBytes);
    for (size_t i = 0; i < head.size(); i++)
        head[i] = uint8_t(i ^ i >> 8 ^ 0x5A);
    FILE* f = tmpfile();
    ASSERT_NE(f, nullptr);
    ASSERT_EQ(ftruncate(fileno(f), off_t(kBoard.chipBytes)), 0);
    ASSERT_EQ(fwrite(head.data(), 1, head.size(), f), head.size());
    rewind(f);
    testing::internal::CaptureStderr();
    SoC* soc = boardBoot(f);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "read " + std::to_string(kBoard.chipBytes) + " bytes of nand\n");
    fclose(f);
    unsigned wrong = 0;
    for (uint32_t i = 0; i < SRAM_SIZE; i++)
        wrong += soc->sramBuffer[i] != head[i / kBoard.mainBytes * kBoard.pageBytes + i % kBoard.mainBytes];
    EXPECT_EQ(wrong, 0u);
    EXPECT_TRUE(pinLevel(soc, GPIO_NAND_READY));
}

// A small RAM at 0xA0000000 that the ROMs touch, and nothing beyond it.
TEST(S3cBoard, RamWindow)
{
    SoC* soc = erasedBoard();
    for (uint32_t pa : {RAM4, RAM4 + RAM4_SIZE - 4}) {
        EXPECT_EQ(busRead32(soc->mem, pa), 0u) << std::hex << pa;
        busWrite32(soc->mem, pa, pa ^ 0x12345678);
        EXPECT_EQ(busRead32(soc->mem, pa), pa ^ 0x12345678) << std::hex << pa;
    }
    uint32_t v = 0;
    EXPECT_FALSE(busTryAccess(soc->mem, RAM4 + RAM4_SIZE, 4, false, &v));
    EXPECT_FALSE(busTryAccess(soc->mem, RAM4 - 4, 4, false, &v));
}

// The guest reads the levels through the GPIO unit; the S3C2440's NAND
// controller took its boot straps from them.
TEST(S3cBoard, FixedInputLevels)
{
    SoC* soc = erasedBoard();
    for (const PinLevel& l : kBoard.levels)
        EXPECT_EQ(pinLevel(soc, l.gpio), l.high) << "GPIO " << int(l.gpio);
    EXPECT_EQ(busRead32(soc->mem, S3C2440_NAND_BASE), kBoard.nfconf) << "NFCONF";
}

// As the run loop hands a key to the keypad model: only the key's own pin
// changes, to its active level, and only while the key is held.
TEST(S3cBoard, EachKeyDrivesItsOwnGpioWhileHeld)
{
    SoC* soc = erasedBoard();
    for (const BoardKey& k : kBoard.keys)
        EXPECT_EQ(pinLevel(soc, k.gpio), !k.activeHigh) << "key up on GPIO " << int(k.gpio);
    for (const BoardKey& k : kBoard.keys) {
        keypadSdlKeyEvt(soc->kp, k.sdlKey, true);
        for (const BoardKey& other : kBoard.keys)
            EXPECT_EQ(pinLevel(soc, other.gpio), &other == &k ? k.activeHigh : !other.activeHigh)
                << "key on GPIO " << int(k.gpio) << ", GPIO " << int(other.gpio);
        keypadSdlKeyEvt(soc->kp, k.sdlKey, false);
        EXPECT_EQ(pinLevel(soc, k.gpio), !k.activeHigh) << "released, GPIO " << int(k.gpio);
    }
}

TEST(S3cBoard, BatteryOnAdcInput0)
{
    SoC* soc = erasedBoard();
    EXPECT_EQ(adcConvert(soc, 0).first & 0x3FF, kBoard.batteryRaw);
}

TEST(S3cBoard, StylusMapping)
{
    SoC* soc = erasedBoard();
    for (const TouchCase& c : kBoard.touches) {
        deviceTouch(c.x, c.y);
        const auto [x, y] = adcConvert(soc, ADCTSC_AUTO_PST);
        if (c.rawX < 0) {
            EXPECT_TRUE(x & y & ADCDAT_UP) << "pen up at " << c.x << ", " << c.y;
            continue;
        }
        EXPECT_FALSE((x | y) & ADCDAT_UP) << "pen down at " << c.x << ", " << c.y;
        EXPECT_EQ(x & 0x3FF, uint32_t(c.rawX)) << "X at " << c.x << ", " << c.y;
        EXPECT_EQ(y & 0x3FF, uint32_t(c.rawY)) << "Y at " << c.x << ", " << c.y;
    }
}

}  // namespace
