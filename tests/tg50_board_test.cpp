// The Sony TG50 board over the real SoC: its fixed values, the input levels
// it drives, the chips on the bus, the thumb keyboard as the
// microcontroller's matrix shows it, the power key, and the stylus and battery
// as the AD7873 converts them.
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

constexpr uint32_t SSCR0 = PXA_SSP1_BASE + 0x00, SSDR = PXA_SSP1_BASE + 0x10;
constexpr uint8_t GPIO_POWER = 0, GPIO_PEN_INT = 9, GPIO_UC_INT = 14;
constexpr uint32_t ADC_PERIOD = 0x8000;

constexpr uint32_t UC_BASE = 0x08000000, UC_STATE2 = UC_BASE + 0x08, UC_DIRECTION2 = UC_BASE + 0x28,
                   UC_LATCH_SET2 = UC_BASE + 0x48, UC_LATCH_CLR2 = UC_BASE + 0x68, UC_ID = UC_BASE + 0x100;

SoC* boot()
{
    return boardBootWithSd(0);
}

// A read of a chip that traces its accesses.
uint32_t quietRead(SoC* soc, uint32_t pa, uint8_t size)
{
    uint32_t v = 0;
    testing::internal::CaptureStderr();
    EXPECT_TRUE(pxaTryAccess(soc, pa, size, false, &v)) << std::hex << pa;
    testing::internal::GetCapturedStderr();
    return v;
}

// A key event as the run loop hands it to the board; the microcontroller
// traces the matrix.
void key(uint32_t sdlKey, bool down)
{
    testing::internal::CaptureStderr();
    deviceKey(sdlKey, down);
    testing::internal::GetCapturedStderr();
}

void quietWrite(SoC* soc, uint32_t pa, uint32_t v)
{
    testing::internal::CaptureStderr();
    EXPECT_TRUE(pxaTryAccess(soc, pa, 4, true, &v)) << std::hex << pa;
    testing::internal::GetCapturedStderr();
}

TEST(TG50Board, FixedValues)
{
    EXPECT_EQ(deviceGetSocRev(), 0u);
    EXPECT_EQ(deviceGetRamSize(), 0x1100000u);
    EXPECT_EQ(deviceGetRomMemType(), RomWriteError);
    EXPECT_FALSE(deviceHasGrafArea());
}

TEST(TG50Board, InputLevels)
{
    SoC* soc = boot();
    for (uint8_t pin : {1, 3, 7, 10, 13})
        EXPECT_TRUE(boardGpio(soc, pin)) << "GPIO " << int(pin);
    EXPECT_TRUE(boardGpio(soc, GPIO_POWER)) << "power key up";
    EXPECT_TRUE(boardGpio(soc, GPIO_UC_INT)) << "microcontroller interrupt inactive";
}

TEST(TG50Board, ChipsAndMemoryOnTheBus)
{
    SoC* soc = boot();
    EXPECT_EQ(quietRead(soc, UC_ID, 4), 0x4741u) << "the keyboard microcontroller";
    EXPECT_EQ(quietRead(soc, 0x14000008, 2), 0x4455u) << "the Memory Stick controller";

    // RAM 17 MB and its mirror straight above.
    pxaWrite(soc, 0xA10FFFFC, 0x17171717);
    EXPECT_EQ(pxaRead(soc, 0xA21FFFFC), 0x17171717u);
    uint32_t v;
    EXPECT_FALSE(pxaTryAccess(soc, 0xA2200000, 4, false, &v));

    // The 1 KB SRAM window starts zeroed.
    for (uint32_t off = 0; off < 1024; off += 4)
        ASSERT_EQ(pxaRead(soc, 0xAC000000 + off), 0u) << off;
    pxaWrite(soc, 0xAC0003FC, 0xCAFEF00D);
    EXPECT_EQ(pxaRead(soc, 0xAC0003FC), 0xCAFEF00Du);
    EXPECT_FALSE(pxaTryAccess(soc, 0xAC000400, 4, false, &v));
}

// The keyboard as the ROM scans it: one row driven low at a time, the
// columns read on port 2's upper byte.
uint8_t columnsLowInRow(SoC* soc, unsigned row)
{
    const uint32_t levels = 0xFFu & ~(1u << row);
    quietWrite(soc, UC_DIRECTION2, 0x00FF);
    quietWrite(soc, UC_LATCH_SET2, levels);
    quietWrite(soc, UC_LATCH_CLR2, 0xFFu & ~levels);
    return uint8_t(~quietRead(soc, UC_STATE2, 4) >> 8);
}

TEST(TG50Board, HostKeysPressTheirMatrixPositions)
{
    const struct {
        uint32_t key;
        unsigned row, col;
    } cases[] = {
        {SDLK_ESCAPE, 0, 0}, {SDLK_F5, 0, 7},       {SDLK_PAGEUP, 1, 0},      {SDLK_F11, 1, 5},
        {SDLK_BACKQUOTE, 1, 6}, {SDLK_q, 2, 0},     {SDLK_CAPSLOCK, 2, 1},    {SDLK_h, 2, 6},
        {SDLK_TAB, 3, 1},    {SDLK_LSHIFT, 4, 1},   {SDLK_LCTRL, 5, 1},       {SDLK_l, 5, 6},
        {SDLK_PERIOD, 6, 4}, {SDLK_DOWN, 6, 6},     {SDLK_UNDERSCORE, 7, 2},  {SDLK_RETURN, 7, 5},
        {SDLK_BACKSPACE, 7, 6},
    };
    SoC* soc = boot();
    for (const auto& c : cases) {
        SCOPED_TRACE(SDL_GetKeyName(c.key));
        key(c.key, true);
        for (unsigned row = 0; row < 8; row++)
            EXPECT_EQ(columnsLowInRow(soc, row), row == c.row ? 1u << c.col : 0u) << "row " << row;
        key(c.key, false);
        EXPECT_EQ(columnsLowInRow(soc, c.row), 0u) << "released";
    }
    // Keys the keyboard does not have press nothing.
    for (uint32_t other : {SDLK_F12, SDLK_1, SDLK_RSHIFT}) {
        key(other, true);
        for (unsigned row = 0; row < 8; row++)
            EXPECT_EQ(columnsLowInRow(soc, row), 0u) << SDL_GetKeyName(other) << ", row " << row;
        key(other, false);
    }
}

TEST(TG50Board, EscapeIsAlsoThePowerKeyOnGpio0)
{
    SoC* soc = boot();
    key(SDLK_ESCAPE, true);
    keypadSdlKeyEvt(soc->kp, SDLK_ESCAPE, true);
    EXPECT_FALSE(boardGpio(soc, GPIO_POWER)) << "low while held";
    EXPECT_EQ(columnsLowInRow(soc, 0), 1u) << "and row 0, column 0 of the keyboard";
    key(SDLK_ESCAPE, false);
    keypadSdlKeyEvt(soc->kp, SDLK_ESCAPE, false);
    EXPECT_TRUE(boardGpio(soc, GPIO_POWER));
    EXPECT_EQ(columnsLowInRow(soc, 0), 0u);
}

// The AD7873 on SSP1 in 12-bit frames; each transfer returns the previous
// command's conversion.
struct Adc {
    SoC* soc;
    explicit Adc(SoC* s) : soc(s) { pxaWrite(soc, SSCR0, 0x8B); }
    uint16_t xfer(uint16_t w)
    {
        pxaWrite(soc, SSDR, w);
        socSspPeriodic(soc->ssp[0]);
        return uint16_t(pxaRead(soc, SSDR));
    }
};

constexpr uint16_t CMD_X = 0x93, CMD_Y = 0xD3, CMD_Z1 = 0xB8, CMD_VBAT = 0xA6;

struct Panel {
    uint16_t x, y;
    bool operator==(const Panel&) const = default;
};

std::ostream& operator<<(std::ostream& os, const Panel& p)
{
    return os << "(" << p.x << ", " << p.y << ")";
}

// The AD7873's X and Y conversions after a touch at window pixel (x, y), or
// nothing when the chip sees the pen up (no pressure, PENIRQ high).
std::optional<Panel> converted(SoC* soc, Adc& adc, int x, int y)
{
    deviceTouch(x, y);
    devicePeriodic(ADC_PERIOD);
    adc.xfer(CMD_X);
    const uint16_t px = adc.xfer(CMD_Y), py = adc.xfer(CMD_Z1);
    adc.xfer(CMD_Z1);
    const bool down = adc.xfer(CMD_Z1) != 0;
    EXPECT_EQ(!boardGpio(soc, GPIO_PEN_INT), down) << "PENIRQ";
    if (!down)
        return std::nullopt;
    return Panel{px, py};
}

TEST(TG50Board, StylusMapping)
{
    SoC* soc = boot();
    Adc adc(soc);
    struct Case {
        int x, y;
        std::optional<Panel> pen;
    } const cases[] = {
        {0, 0, Panel{3200, 3200}},
        {320, 0, Panel{3200, 0}},  // the X command reports the window's row
        {0, 320, Panel{0, 3200}},
        {100, 200, Panel{1200, 2200}},
        {321, 0, std::nullopt},  // Y negative: pen up
        {0, 321, std::nullopt},
        {6600, 0, std::nullopt},  // -62800 would wrap round to 2736 in 16 bits
        {-1, 10, std::nullopt},
        {10, -1, std::nullopt},
        {-1, -1, std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(converted(soc, adc, c.x, c.y), c.pen) << "pixel " << c.x << ", " << c.y;
}

TEST(TG50Board, PenInterruptFollowsThePenEvery32768Turns)
{
    SoC* soc = boot();
    devicePeriodic(ADC_PERIOD);
    deviceTouch(10, 10);
    devicePeriodic(ADC_PERIOD - 1);
    devicePeriodic(ADC_PERIOD + 0x4000);
    EXPECT_TRUE(boardGpio(soc, GPIO_PEN_INT)) << "not before the scan";
    devicePeriodic(2 * ADC_PERIOD);
    EXPECT_FALSE(boardGpio(soc, GPIO_PEN_INT));
    deviceTouch(-1, -1);
    EXPECT_FALSE(boardGpio(soc, GPIO_PEN_INT));
    devicePeriodic(3 * ADC_PERIOD);
    EXPECT_TRUE(boardGpio(soc, GPIO_PEN_INT));
}

TEST(TG50Board, BatteryAt4200mV)
{
    SoC* soc = boot();
    Adc adc(soc);
    adc.xfer(CMD_VBAT);
    EXPECT_EQ(adc.xfer(CMD_VBAT), 1720);
}

}  // namespace
