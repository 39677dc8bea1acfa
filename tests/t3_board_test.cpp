// The Palm Tungsten T3 board over the real SoC: its fixed values, the input
// levels it drives, the hot-sync button and the key matrix as a scanning ROM
// sees them, the SD host's view of the card, and the stylus and battery as the
// TSC2101 converts them.
#include "device.h"
#include "keys.h"
#include "pxa_GPIO.h"
#include "pxa_SSP.h"
#include "pxa_board.h"
#include "pxa_harness.h"
#include "soc_SSP.h"

#include <SDL.h>
#include <gtest/gtest.h>
#include <optional>

// The harness's run helpers hook into the null board; this program has the
// real board and only boots and reaches the bus.
NullBoard nullBoard;

namespace {

constexpr uint32_t GPLR0 = PXA_GPIO_BASE + 0x00, GPDR0 = PXA_GPIO_BASE + 0x0C, GPSR0 = PXA_GPIO_BASE + 0x18,
                   GPCR0 = PXA_GPIO_BASE + 0x24;
constexpr uint32_t SSCR0 = PXA_SSP1_BASE + 0x00, SSDR = PXA_SSP1_BASE + 0x10;
constexpr uint8_t GPIO_HOTSYNC = 12, GPIO_SD_DETECT = 2, GPIO_SD_INT = 8, GPIO_TSC_CS = 24, GPIO_PINTDAV = 37;
constexpr uint32_t TSC_PERIOD = 0x8000;
constexpr uint32_t W86L488_GPIO = 0x08000000 + 2 * 4;

TEST(T3Board, FixedValues)
{
    EXPECT_EQ(deviceGetSocRev(), 1u);
    EXPECT_EQ(deviceGetRamSize(), 0x4000000u);
    EXPECT_EQ(deviceGetRomMemType(), RomStrataFlash16x);
    EXPECT_FALSE(deviceHasGrafArea());
}

uint16_t w86l488Gpio(SoC* soc)
{
    uint16_t v = 0;
    testing::internal::CaptureStderr();  // the chip traces its accesses
    EXPECT_TRUE(pxaTryAccess(soc, W86L488_GPIO, 2, false, &v));
    testing::internal::GetCapturedStderr();
    return v;
}

TEST(T3Board, InputLevelsAndTheSdCard)
{
    SoC* soc = boardBootWithSd(0);
    for (uint8_t pin : {1, 3, 12, 14})
        EXPECT_TRUE(boardGpio(soc, pin)) << "GPIO " << int(pin);
    EXPECT_TRUE(boardGpio(soc, GPIO_SD_DETECT)) << "no card";
    EXPECT_EQ(w86l488Gpio(soc), 0x2600) << "the SD host sees no card either";
    EXPECT_TRUE(boardGpio(soc, GPIO_SD_INT)) << "SD host interrupt inactive";
    EXPECT_TRUE(boardGpio(soc, GPIO_PINTDAV)) << "TSC2101 data not available";

    SoC* withCard = boardBootWithSd(8);
    EXPECT_FALSE(boardGpio(withCard, GPIO_SD_DETECT)) << "a card";
    EXPECT_EQ(w86l488Gpio(withCard), 0x2500) << "the SD host has the same card";
}

TEST(T3Board, HomeIsTheHotSyncButtonOnGpio12)
{
    const BoardKeyPin keys[] = {{SDLK_HOME, GPIO_HOTSYNC}};
    boardExpectGpioKeys(boardBootWithSd(0), keys);
}

// The ROM drives one column low and reads the rows: only the pressed key's
// row follows, and only while its own column is the driven one.
TEST(T3Board, KeyMatrixAsTheRomScansIt)
{
    constexpr uint8_t cols[] = {0, 10, 11}, rows[] = {19, 20, 21, 22, 33};
    const struct {
        uint32_t key;
        unsigned row, col;
    } keys[] = {
        {SDLK_F1, 4, 0},   {SDLK_F2, 0, 0},    {SDLK_F3, 2, 2},   {SDLK_F4, 1, 2},    {SDLK_F5, 3, 0},
        {SDLK_DOWN, 0, 1}, {SDLK_UP, 4, 1},    {SDLK_LEFT, 1, 1}, {SDLK_RIGHT, 2, 1}, {SDLK_RETURN, 3, 2},
    };
    SoC* soc = boardBootWithSd(0);
    for (const auto& k : keys) {
        SCOPED_TRACE(SDL_GetKeyName(k.key));
        keypadSdlKeyEvt(soc->kp, k.key, true);
        for (unsigned c = 0; c < 3; c++) {
            const uint32_t colBit = 1u << cols[c];
            pxaWrite(soc, GPCR0, colBit);
            pxaWrite(soc, GPDR0, colBit);
            for (unsigned r = 0; r < 5; r++)
                EXPECT_EQ(boardGpio(soc, rows[r]), !(r == k.row && c == k.col)) << "column " << c << ", row " << r;
            pxaWrite(soc, GPDR0, 0);
        }
        pxaWrite(soc, GPCR0, 1u << cols[k.col]);
        pxaWrite(soc, GPDR0, 1u << cols[k.col]);
        keypadSdlKeyEvt(soc->kp, k.key, false);
        EXPECT_TRUE(boardGpio(soc, rows[k.row])) << "released";
        pxaWrite(soc, GPDR0, 0);
    }
}

// The TSC2101 on SSP1 as the ROM talks to it: a falling edge on the chip
// select, then a command word and a data word.
struct Tsc {
    SoC* soc;
    explicit Tsc(SoC* s) : soc(s)
    {
        pxaWrite(soc, SSCR0, 0x8F);  // 16-bit words, port on
        pxaWrite(soc, GPSR0, 1u << GPIO_TSC_CS);
        pxaWrite(soc, GPDR0, 1u << GPIO_TSC_CS);
    }
    uint16_t xfer(uint16_t w)
    {
        pxaWrite(soc, SSDR, w);
        socSspPeriodic(soc->ssp[0]);
        return uint16_t(pxaRead(soc, SSDR));
    }
    uint16_t access(bool read, unsigned page, unsigned reg, uint16_t v)
    {
        testing::internal::CaptureStderr();  // the chip traces its accesses
        pxaWrite(soc, GPCR0, 1u << GPIO_TSC_CS);
        pxaWrite(soc, GPSR0, 1u << GPIO_TSC_CS);
        xfer(uint16_t((read ? 0x8000 : 0) | page << 11 | reg << 5));
        const uint16_t got = xfer(v);
        testing::internal::GetCapturedStderr();
        return got;
    }
    uint16_t read(unsigned page, unsigned reg) { return access(true, page, reg, 0); }
    void write(unsigned page, unsigned reg, uint16_t v) { access(false, page, reg, v); }
};

constexpr unsigned ADC = 0x00, STATUS = 0x01;
constexpr uint16_t STATUS_PINTDAV_DATA = 0x4000;
constexpr uint16_t ADC_PEN_DOWN = 0x8000, ADC_SCAN_XY = 1 << 10, ADC_BATTERY = 6 << 10;

struct Panel {
    uint16_t x, y;
    bool operator==(const Panel&) const = default;
};

std::ostream& operator<<(std::ostream& os, const Panel& p)
{
    return os << "(" << p.x << ", " << p.y << ")";
}

// What the chip converts after a touch at window pixel (x, y), or nothing
// when it sees the pen up.
std::optional<Panel> converted(SoC* soc, Tsc& tsc, int x, int y)
{
    deviceTouch(x, y);
    devicePeriodic(TSC_PERIOD);  // the scan sees the pen
    if (!(tsc.read(1, ADC) & ADC_PEN_DOWN))
        return std::nullopt;
    tsc.write(1, STATUS, STATUS_PINTDAV_DATA);
    tsc.write(1, ADC, ADC_SCAN_XY);  // converts X at once
    devicePeriodic(TSC_PERIOD - 1);
    devicePeriodic(TSC_PERIOD + 0x4000);
    EXPECT_TRUE(boardGpio(soc, GPIO_PINTDAV)) << "Y waits for the board's next scan";
    devicePeriodic(3 * TSC_PERIOD);
    EXPECT_FALSE(boardGpio(soc, GPIO_PINTDAV)) << "X and Y converted";
    return Panel{tsc.read(0, 0), tsc.read(0, 1)};
}

TEST(T3Board, StylusMapping)
{
    SoC* soc = boardBootWithSd(0);
    Tsc tsc(soc);
    struct Case {
        int x, y;
        std::optional<Panel> pen;
    } const cases[] = {
        {0, 0, Panel{3713, 3793}},
        {319, 479, Panel{300, 153}},
        {320, 479, Panel{290, 153}},  // -107 / 10 truncates toward zero
        {160, 240, Panel{2001, 1969}},
        {400, 0, std::nullopt},     // right of the panel: X below 0
        {0, 520, std::nullopt},     // (479 - 520) * 76 / 10 + 153 = -158
        {3500, 0, std::nullopt},    // -33736 would wrap round to 31800 in 16 bits
        {-1, 10, std::nullopt},
        {10, -1, std::nullopt},
        {-1, -1, std::nullopt},
    };
    for (const Case& c : cases) {
        tsc.write(1, ADC, 0x4000);  // stop the converter between cases
        EXPECT_EQ(converted(soc, tsc, c.x, c.y), c.pen) << "pixel " << c.x << ", " << c.y;
    }
}

TEST(T3Board, BatteryAt4100mV)
{
    SoC* soc = boardBootWithSd(0);
    Tsc tsc(soc);
    tsc.write(1, ADC, ADC_BATTERY);
    EXPECT_EQ(tsc.read(0, 0x05), 820 * 4095 / 1250) << "BAT1 through its 1:5 divider, 1.25 V reference";
}

}  // namespace
