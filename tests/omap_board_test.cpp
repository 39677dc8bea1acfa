// The four OMAP boards over the real SoC: one test program per board, this
// file built with OMAP_BOARD naming the board's row in the tables. Each test
// boots the board without a ROM and looks at it as its ROM would: the input
// levels on the GPIO and MPUIO latches, the keys by driving one matrix column
// at a time and reading the rows, the RAM block and the touch chip through
// the uWire registers.
#include "RAM.h"
#include "device.h"
#include "keys.h"
#include "omap_GPIO.h"
#include "omap_uWire.h"
#include "soc_harness.h"
#include "socOMAP.h"

#include <SDL.h>
#include <cstdint>
#include <gtest/gtest.h>
#include <optional>
#include <ostream>
#include <vector>

// The harness's run helpers hook into the null board; these programs have a
// real board and only boot and reach the bus.
NullBoard nullBoard;

namespace {

struct Level {
    uint8_t gpio;
    bool high;
};

struct Key {
    uint32_t sdlKey;
    uint8_t row, col;
};

// What the touch chip converts after a touch: the pen's position and whether
// the chip sees it down. A TSC2102 converts nothing while the pen is up; an
// ADS7846 converts whatever the board handed it, pen up included.
struct Reading {
    uint16_t x, y;
    bool down;
    bool operator==(const Reading&) const = default;
};

std::ostream& operator<<(std::ostream& os, const Reading& r)
{
    return os << "(" << r.x << ", " << r.y << (r.down ? ", down)" : ", up)");
}

constexpr Reading TSC_UP = {0, 0, false};

struct Touch {
    int x, y;
    Reading reading;
};

struct Board {
    const char* name;
    uint32_t ramSize;
    RomChipType romType;
    bool tsc;                   // a TSC2102, else an ADS7846
    std::vector<Level> levels;  // besides the card detect on GPIO 20
    std::vector<Key> keys;
    std::vector<Touch> touches;
    uint16_t battery;           // the chip's battery conversion
};

// TSC2102: 4200 mV / 6 is 700 counts, scaled by 4095 / 1250 against the
// chip's internal reference. ADS7846: 1025 mV on its 2.5 V reference.
constexpr uint16_t TSC_BATTERY = 2293, ADS_BATTERY = 1678;

const std::vector<Key> kAdsKeys = {
    {SDLK_F1, 1, 0}, {SDLK_F2, 2, 0}, {SDLK_ESCAPE, 4, 0}, {SDLK_DOWN, 1, 1}, {SDLK_UP, 2, 1},
};

const Board kBoards[] = {
    {"Tungsten E", 0x2000000, RomStrataFlash16x, true,
     {{0, false}, {1, false}, {8, false}, {14, false}, {18, false}},
     {{SDLK_F1, 0, 0}, {SDLK_F2, 1, 0}, {SDLK_F3, 2, 0}, {SDLK_F4, 3, 0}, {SDLK_ESCAPE, 4, 0},
      {SDLK_DOWN, 1, 1}, {SDLK_UP, 2, 1}, {SDLK_LEFT, 0, 1}, {SDLK_RIGHT, 3, 1}, {SDLK_RETURN, 4, 1}},
     {
         {0, 0, {966, 31, true}},
         {100, 100, {686, 251, true}},
         {319, 439, {73, 996, true}},  // the writing area's far corner
         {345, 0, {0, 31, true}},      // X reaches 0
         {346, 0, TSC_UP},             // X would be -2
         {-1, -1, TSC_UP},
         {-1, 10, TSC_UP},
         {10, -1, TSC_UP},
         {0, 30000, TSC_UP},  // Y would wrap round to 495
     },
     TSC_BATTERY},
    {"Zire XYZ", 0x800000, RomStrataFlash16x, true,
     {{0, false}, {1, false}, {8, false}, {14, false}, {18, true}},
     {{SDLK_F1, 1, 0}, {SDLK_F2, 2, 0}, {SDLK_ESCAPE, 3, 0}, {SDLK_DOWN, 1, 1}, {SDLK_UP, 2, 1}},
     {
         {0, 0, {945, 458, true}},
         {100, 100, {445, 278, true}},
         {189, 254, {0, 1, true}},  // both at their last step above 0
         {190, 0, TSC_UP},
         {0, 255, TSC_UP},
         {-1, -1, TSC_UP},
         {7000, 0, TSC_UP},  // X would wrap round to 31481
     },
     TSC_BATTERY},
    {"Zire 71", 0x1000000, RomStrataFlash16x, false,
     {{0, false}, {1, false}, {8, false}, {14, false}, {18, false}},
     kAdsKeys,
     {
         {0, 0, {3570, 274, true}},
         {100, 100, {2695, 1064, true}},
         {319, 439, {779, 3742, true}},
         {408, 0, {0, 274, true}},
         {409, 0, {0xFF8, 274, false}},   // X -8 is off the chip's range: pen up
         {0, 484, {3570, 4097 & 0xFFF, false}},  // Y 4097 likewise
         {-1, -1, {3578, 267, false}},    // the release, mapped all the same
         {10, -1, {3483, 267, false}},
     },
     ADS_BATTERY},
    {"Zire 21", 0x800000, RomWriteIgnore, false,
     {{0, false}, {1, false}, {8, false}, {14, false}, {18, false}},
     kAdsKeys,
     {
         {0, 0, {3570, 3750, true}},
         {100, 100, {1820, 2170, true}},
         {159, 219, {788, 290, true}},
         {204, 0, {0, 3750, true}},
         {205, 0, {0xFEF, 3750, false}},  // X -17
         {0, 238, {3570, 0xFF6, false}},  // Y -10
         {-1, -1, {3587, 3765, false}},
         {0, -20, {3570, 4066, false}},
     },
     ADS_BATTERY},
};

const Board& kBoard = kBoards[OMAP_BOARD];

constexpr uint8_t GPIO_SD_DETECT = 20, GPIO_PEN = 6;
constexpr uint32_t RAM4_BASE = 0x08000000, RAM4_SIZE = 0x280;

bool pinHigh(SoC* soc, uint8_t pin)
{
    constexpr uint32_t DATA_INPUT = 0x00, INPUT_LATCH = 0x00;
    const uint32_t latch = pin < OMAP_GPIO_MPUIO_FIRST ? OMAP_SHARED_GPIO_BASE + DATA_INPUT
                                                       : OMAP_MPUIO_BASE + INPUT_LATCH;
    return harnessRead(soc->mem, latch, 2) >> (pin % OMAP_GPIO_MPUIO_FIRST) & 1;
}

// The rows that read low with only matrix column `col` driven low.
uint32_t rowsLowOnColumn(SoC* soc, unsigned col)
{
    constexpr uint32_t KBR_LATCH = 0x10, KBC_REG = 0x14, ROWS = 0x1F;
    harnessWrite(soc->mem, OMAP_MPUIO_BASE + KBC_REG, 0xFF & ~(1u << col), 2);
    return ~harnessRead(soc->mem, OMAP_MPUIO_BASE + KBR_LATCH, 2) & ROWS;
}

// One uWire transfer on chip select 0 as a guest makes it, the unit's
// periodic step standing in for the run loop: the top `nW` bits of `word` go
// out, `nR` come back. The chip select stays asserted unless `release`.
uint16_t uwTransfer(SoC* soc, uint16_t word, unsigned nW, unsigned nR, bool release = true)
{
    constexpr uint32_t DATA = OMAP_UWIRE_BASE, CSR = OMAP_UWIRE_BASE + 4;
    constexpr uint16_t CS_CMD = 1 << 12, START = 1 << 13, BUSY = 1 << 14;
    const auto settle = [&] {
        for (int i = 0; i < 4 && (harnessRead(soc->mem, CSR, 2) & BUSY); i++)
            socUwirePeriodic(soc->uWire);
        EXPECT_FALSE(harnessRead(soc->mem, CSR, 2) & BUSY) << "uWire still busy";
    };
    harnessWrite(soc->mem, DATA, word, 2);
    harnessWrite(soc->mem, CSR, CS_CMD | START | nW << 5 | nR, 2);
    settle();
    const uint16_t got = uint16_t(harnessRead(soc->mem, DATA, 2));
    if (release) {
        harnessWrite(soc->mem, CSR, 0, 2);
        settle();
    }
    return got;
}

// TSC2102 command words: read, page, register.
constexpr uint16_t TSC_READ = 0x8000;
constexpr uint16_t tscReg(unsigned page, unsigned reg)
{
    return uint16_t(page << 11 | reg << 5);
}
constexpr uint16_t TSC_ADC = tscReg(1, 0), TSC_STATUS = tscReg(1, 1), TSC_X = tscReg(0, 0), TSC_Y = tscReg(0, 1),
                   TSC_BAT1 = tscReg(0, 5);
constexpr uint16_t TSC_ADC_PEN_DOWN = 0x8000;
constexpr uint16_t TSC_MODE_XY = 1 << 10, TSC_MODE_BAT1 = 6 << 10;
constexpr uint32_t TSC_SCAN_TURN = 0x8000;

uint16_t tscRead(SoC* soc, uint16_t reg)
{
    return uwTransfer(soc, TSC_READ | reg, 16, 16);
}

void tscWrite(SoC* soc, uint16_t reg, uint16_t v)
{
    uwTransfer(soc, reg, 16, 0, false);
    uwTransfer(soc, v, 16, 0);
}

// ADS7846 control bytes: start, channel, 12 bits; X, Y and Z1 differential,
// the battery single-ended.
constexpr uint8_t ADS_X = 0xD3, ADS_Y = 0x93, ADS_Z1 = 0xB3, ADS_BATT = 0xA7;

uint16_t adsRead(SoC* soc, uint8_t control)
{
    return uwTransfer(soc, uint16_t(control << 8), 8, 12);
}

// PINTDAV shows the pen, and the chip converts X and then Y on its scans.
void tscScanPen(SoC* soc)
{
    tscWrite(soc, TSC_STATUS, 0);
    tscWrite(soc, TSC_ADC, TSC_MODE_XY);
}

// The board's deviceTouch, then what the chip makes of it: the TSC2102 after
// two of the board's scans (X, then Y), the ADS7846 at once.
Reading touched(SoC* soc, int x, int y)
{
    deviceTouch(x, y);
    if (kBoard.tsc) {
        devicePeriodic(TSC_SCAN_TURN);
        devicePeriodic(2 * TSC_SCAN_TURN);
        if (!(tscRead(soc, TSC_ADC) & TSC_ADC_PEN_DOWN))
            return TSC_UP;
        return {tscRead(soc, TSC_X), tscRead(soc, TSC_Y), true};
    }
    return {adsRead(soc, ADS_X), adsRead(soc, ADS_Y), adsRead(soc, ADS_Z1) != 0};
}

TEST(OmapBoard, FixedValues)
{
    EXPECT_EQ(deviceGetSocRev(), 0u);
    EXPECT_EQ(deviceGetRamSize(), kBoard.ramSize);
    EXPECT_EQ(deviceGetRomMemType(), kBoard.romType);
    EXPECT_TRUE(deviceHasGrafArea());
}

TEST(OmapBoard, InputLevelsAndTheSdCardDetect)
{
    SoC* soc = boardBootWithSd(0);
    for (const Level& l : kBoard.levels)
        EXPECT_EQ(pinHigh(soc, l.gpio), l.high) << kBoard.name << ", GPIO " << int(l.gpio);
    EXPECT_TRUE(pinHigh(soc, GPIO_SD_DETECT)) << "no card";
    EXPECT_TRUE(pinHigh(soc, GPIO_PEN)) << "pen up";
    EXPECT_FALSE(pinHigh(boardBootWithSd(8), GPIO_SD_DETECT)) << "a card";
}

TEST(OmapBoard, EachKeyConnectsItsRowToItsColumnWhileHeld)
{
    SoC* soc = boardBootWithSd(0);
    for (const Key& k : kBoard.keys) {
        keypadSdlKeyEvt(soc->kp, k.sdlKey, true);
        for (unsigned col = 0; col < 2; col++)
            EXPECT_EQ(rowsLowOnColumn(soc, col), col == k.col ? 1u << k.row : 0u)
                << kBoard.name << ", key 0x" << std::hex << k.sdlKey << std::dec << " on column " << col;
        keypadSdlKeyEvt(soc->kp, k.sdlKey, false);
        for (unsigned col = 0; col < 2; col++)
            EXPECT_EQ(rowsLowOnColumn(soc, col), 0u) << "released, key 0x" << std::hex << k.sdlKey;
    }
}

TEST(OmapBoard, RamBlockAt0x08000000)
{
    SoC* soc = boardBootWithSd(0);
    harnessWrite(soc->mem, RAM4_BASE, 0x12345678);
    harnessWrite(soc->mem, RAM4_BASE + RAM4_SIZE - 4, 0x9ABCDEF0);
    EXPECT_EQ(harnessRead(soc->mem, RAM4_BASE), 0x12345678u);
    EXPECT_EQ(harnessRead(soc->mem, RAM4_BASE + RAM4_SIZE - 4), 0x9ABCDEF0u);
    uint32_t v = 0;
    EXPECT_FALSE(harnessTryAccess(soc->mem, RAM4_BASE + RAM4_SIZE, 4, false, &v)) << "640 bytes only";
}

TEST(OmapBoard, StylusMappingAsTheTouchChipReadsIt)
{
    SoC* soc = boardBootWithSd(0);
    if (kBoard.tsc)
        tscScanPen(soc);
    for (const Touch& t : kBoard.touches) {
        EXPECT_EQ(touched(soc, t.x, t.y), t.reading) << kBoard.name << ", pixel " << t.x << ", " << t.y;
        EXPECT_EQ(pinHigh(soc, GPIO_PEN), !t.reading.down) << "the pen line, pixel " << t.x << ", " << t.y;
    }
}

TEST(OmapBoard, TouchChipReadsTheBattery)
{
    SoC* soc = boardBootWithSd(0);
    if (kBoard.tsc) {
        tscWrite(soc, TSC_ADC, TSC_MODE_BAT1);  // one scan runs at once
        EXPECT_EQ(tscRead(soc, TSC_BAT1), kBoard.battery);
    } else
        EXPECT_EQ(adsRead(soc, ADS_BATT), kBoard.battery);
}

// The TSC2102 boards scan their chip on the turns whose low 15 bits are
// clear; the ADS7846 converts on demand and needs no scan.
TEST(OmapBoard, TscBoardsScanTheirChipEvery32768Turns)
{
    if (!kBoard.tsc)
        GTEST_SKIP() << kBoard.name << " has no scan";
    SoC* soc = boardBootWithSd(0);
    tscScanPen(soc);
    deviceTouch(10, 10);
    for (uint32_t turn : {TSC_SCAN_TURN - 1, TSC_SCAN_TURN + 1, 3 * TSC_SCAN_TURN / 2})
        devicePeriodic(turn);
    EXPECT_FALSE(tscRead(soc, TSC_ADC) & TSC_ADC_PEN_DOWN) << "no scan yet";
    EXPECT_TRUE(pinHigh(soc, GPIO_PEN));
    devicePeriodic(2 * TSC_SCAN_TURN);
    EXPECT_TRUE(tscRead(soc, TSC_ADC) & TSC_ADC_PEN_DOWN);
    EXPECT_FALSE(pinHigh(soc, GPIO_PEN));
}

}  // namespace
