// The TSC210x on the PXA SSP port with its chip select and PINTDAV on the
// PXA GPIO unit, as the Tungsten T3 wires it: the serial protocol, the
// register file, the scan modes and conversions, the PINTDAV modes, the
// uWire end, and the accesses that stop the emulation.
#include "pxa_DMA.h"
#include "pxa_GPIO.h"
#include "pxa_IC.h"
#include "pxa_SSP.h"
#include "pxa_serial_bus.h"
#include "sspdev_TSC210x.h"

#include <gtest/gtest.h>
#include <string>

// A uWire port with one chip select, for the chip's uWire end: the tests call
// the client callback that the chip attached.
struct SocUwire {
    UWireClientProcF cbk;
    void* data;
    uint_fast8_t cs;
};

bool socUwireAddClient(SocUwire* uw, uint_fast8_t cs, UWireClientProcF procF, void* userData)
{
    if (uw->cbk)
        return false;
    *uw = {procF, userData, cs};
    return true;
}

namespace {

constexpr uint32_t SSCR0 = PXA_SSP1_BASE + 0x00;
constexpr uint32_t SSDR = PXA_SSP1_BASE + 0x10;
constexpr uint32_t GPLR1 = PXA_GPIO_BASE + 0x04;
constexpr uint32_t GPDR0 = PXA_GPIO_BASE + 0x0C;
constexpr uint32_t GPSR0 = PXA_GPIO_BASE + 0x18;
constexpr uint32_t GPCR0 = PXA_GPIO_BASE + 0x24;
constexpr uint32_t GFER1 = PXA_GPIO_BASE + 0x40;
constexpr uint32_t GEDR1 = PXA_GPIO_BASE + 0x4C;

constexpr uint8_t CS_GPIO = 24;
constexpr uint8_t PINTDAV_GPIO = 37;
constexpr uint32_t PINTDAV_BIT = 1u << (PINTDAV_GPIO - 32);

// Page-1 registers and fields the tests use.
constexpr uint8_t ADC = 0x00, STATUS = 0x01, REF = 0x03, RSTCTRL = 0x04;
constexpr uint16_t ADC_STOP = 0x4000;
uint16_t adcMode(unsigned mode, unsigned res = 0)
{
    return uint16_t(mode << 10 | res << 8);
}
constexpr uint16_t DATA_AVAIL = 0x0800;

uint16_t cmd(bool read, unsigned page, unsigned addr)
{
    return uint16_t((read ? 0x8000 : 0) | page << 11 | addr << 5);
}

class Tsc : public SerialTest {
protected:
    SocGpio* gpio = socGpioInit(bus.mem, bus.ic, 1);
    SocSsp* ssp = socSspInit(bus.mem, bus.ic, bus.dma, PXA_SSP1_BASE, PXA_I_SSP, DMA_CMR_SSP_RX);
    Tsc210x* tsc = nullptr;

    void make(TscChipType typ)
    {
        tsc = tsc210xInitSsp(ssp, gpio, CS_GPIO, PINTDAV_GPIO, typ);
        wr(SSCR0, 0xF);  // 16-bit words
        wr(GPDR0, 1u << CS_GPIO);
        wr(GPSR0, 1u << CS_GPIO);
    }
    void SetUp() override { make(TscType2101); }

    // A falling edge on the chip select; the pin goes back high at once, as
    // the chip stays selected anyway.
    void select()
    {
        wr(GPCR0, 1u << CS_GPIO);
        wr(GPSR0, 1u << CS_GPIO);
    }
    uint16_t xfer(uint16_t w)
    {
        wr(SSDR, w);
        socSspPeriodic(ssp);
        return uint16_t(rd(SSDR));
    }
    uint16_t read(unsigned page, unsigned addr)
    {
        select();
        EXPECT_EQ(xfer(cmd(true, page, addr)), 0) << "the command word is answered with 0";
        return xfer(0);
    }
    void write(unsigned page, unsigned addr, uint16_t v)
    {
        select();
        xfer(cmd(false, page, addr));
        EXPECT_EQ(xfer(v), 0);
    }
    bool pintdavHigh() { return rd(GPLR1) & PINTDAV_BIT; }
};

TEST_F(Tsc, ResetValues)
{
    const struct {
        unsigned page, addr;
        uint16_t v;
    } cases[] = {
        {1, ADC, 0x4000},    {1, STATUS, 0xA000}, {1, 0x02, 0x0200}, {1, REF, 0x0002},  {1, RSTCTRL, 0},
        {1, 0x05, 0},        {1, 0x06, 0x0FFF},   {1, 0x08, 0x0FFF}, {1, 0x09, 0x0FFF}, {1, 0x0D, 0x0201},
        {2, 0x01, 0xFF00},   {2, 0x02, 0xFFFF},   {2, 0x03, 0xC500}, {2, 0x04, 0x4410}, {2, 0x05, 0xFFFC},
        {2, 0x07, 0x6BE3},   {2, 0x0D, 0x7D83},   {2, 0x1A, 0x84EE}, {2, 0x1B, 0x1004}, {2, 0x1E, 0xFF00},
        {2, 0x1F, 0xC57C},   {2, 0x20, 0x0006},   {2, 0x21, 0x00E0}, {2, 0x22, 0x0200}, {2, 0x25, 0xFC00},
        {2, 0x26, 0xFE00},   {2, 0x27, 0xFE00},   {2, 0x00, 0},      {2, 0x1C, 0},      {2, 0x23, 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(read(c.page, c.addr), c.v) << "page " << c.page << " register 0x" << std::hex << c.addr;
}

TEST_F(Tsc, TracesEveryAccess)
{
    testing::internal::CaptureStderr();
    write(1, REF, 0x0001);
    EXPECT_EQ(read(1, REF), 0x0001);
    write(0, 0x02, 0x1234);
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "TSC write 1.0x03 <- 0x0001\n"
              "TSC read 1.0x03 -> 0x0001\n"
              "TSC write 0.0x02 <- 0x1234\n"
              "TSC: ignoring write to page 0 (Reg 0x02)\n");
}

TEST_F(Tsc, SerialProtocol)
{
    // Never selected: words are ignored and answered 0.
    xfer(cmd(true, 1, ADC));
    EXPECT_EQ(xfer(0), 0);

    // Data words after one command all go to the same register.
    select();
    xfer(cmd(true, 2, 0x02));
    EXPECT_EQ(xfer(0), 0xFFFF);
    EXPECT_EQ(xfer(0), 0xFFFF) << "the address does not advance";

    // The chip stays selected after the pin goes back high: later words are
    // still data for the same command, until the next falling edge.
    select();
    xfer(cmd(false, 1, REF));
    xfer(0x0005);
    xfer(0x0007);
    EXPECT_EQ(read(1, REF), 0x0007);

    // Words of another width change nothing.
    testing::internal::CaptureStderr();
    select();
    wr(SSCR0, 0x7);
    EXPECT_EQ(xfer(cmd(false, 1, REF)), 0);
    wr(SSCR0, 0xF);
    xfer(cmd(true, 2, 0x04));
    EXPECT_EQ(xfer(0), 0x4410) << "the 8-bit word was not taken as the command";
    EXPECT_EQ(testing::internal::GetCapturedStderr().rfind("TSC210x expects 16-bit SSP data\n", 0), 0u);
}

// Each case writes 0xFFFF and then 0x0000 and reads back after each.
TEST_F(Tsc, WriteMasks)
{
    const struct {
        unsigned page, addr;
        uint16_t afterOnes, afterZeros;
    } cases[] = {
        {1, STATUS, 0xE000, 0x2000},  // only bits 15-14 are the guest's; bit 13 reads 1
        {1, 0x02, 0xFA00, 0x0200},    {1, REF, 0x003F, 0x0000},  {1, 0x05, 0x007F, 0x0000},
        {1, 0x06, 0x1FFF, 0x0000},    {1, 0x0B, 0x1FFF, 0x0000}, {1, 0x0C, 0xFE02, 0x0002},
        {1, 0x0D, 0xFFFF, 0x0000},    {1, RSTCTRL, 0, 0},        {2, 0x00, 0xCF3F, 0x0000},
        {2, 0x03, 0xFFF9, 0x0001},    {2, 0x04, 0xFFF2, 0x0000}, {2, 0x05, 0xFFFF, 0x003C},
        {2, 0x06, 0xF808, 0x0000},    {2, 0x10, 0xFFFF, 0x0000}, {2, 0x1B, 0xFFFC, 0x0000},
        {2, 0x1C, 0xFFFC, 0x0000},    {2, 0x1D, 0xFFC0, 0x0000}, {2, 0x1F, 0xFF7C, 0x0000},
        {2, 0x20, 0xFFFE, 0x0000},    {2, 0x21, 0xFFF8, 0x0000}, {2, 0x22, 0x86DF, 0x0000},
        {2, 0x23, 0xEE00, 0x0000},    {2, 0x24, 0x2FFF, 0x0000}, {2, 0x25, 0xFC30, 0xFC00},
        {2, 0x26, 0xFFF8, 0x0000},    {2, 0x27, 0xFE00, 0x0000},
    };
    for (const auto& c : cases) {
        write(c.page, c.addr, 0xFFFF);
        EXPECT_EQ(read(c.page, c.addr), c.afterOnes) << "page " << c.page << " register 0x" << std::hex << c.addr;
        write(c.page, c.addr, 0x0000);
        EXPECT_EQ(read(c.page, c.addr), c.afterZeros) << "page " << c.page << " register 0x" << std::hex << c.addr;
    }

    // dacPgaCtl sets two bits of audioCtl2 with every write.
    write(2, 0x04, 0x0000);
    EXPECT_EQ(read(2, 0x04), 0x0000);
    write(2, 0x02, 0x1234);
    EXPECT_EQ(read(2, 0x02), 0x1234);
    EXPECT_EQ(read(2, 0x04), 0x000C);
}

TEST_F(Tsc, NothingConvertsWhileStopped)
{
    tsc210xPenInput(tsc, 1000, 2000);
    for (int i = 0; i < 4; i++)
        tsc210xPeriodic(tsc);
    EXPECT_FALSE(read(1, STATUS) & DATA_AVAIL);
    EXPECT_EQ(read(1, ADC), 0xC000) << "pen down shows in bit 15";
}

TEST_F(Tsc, PenResultsAndResolution)
{
    tsc210xPenInput(tsc, 1000, 2000);
    tsc210xPeriodic(tsc);
    const struct {
        unsigned res;
        uint16_t x, y;
    } cases[] = {{0, 1000, 2000}, {1, 62, 125}, {2, 250, 500}, {3, 1000, 2000}};
    for (const auto& c : cases) {
        write(1, ADC, adcMode(1, c.res));  // converts X at once
        tsc210xPeriodic(tsc);              // then Y
        EXPECT_EQ(read(0, 0x00), c.x) << "resolution " << c.res;
        EXPECT_EQ(read(0, 0x01), c.y) << "resolution " << c.res;
    }

    // Mode 1 alternates X and Y while the pen stays down.
    write(1, ADC, adcMode(1));
    tsc210xPenInput(tsc, 300, 400);
    tsc210xPeriodic(tsc);  // Y
    tsc210xPeriodic(tsc);  // X
    EXPECT_EQ(read(0, 0x00), 300);
    EXPECT_EQ(read(0, 0x01), 400);

    // Mode 2 adds the pressure: Z1 and Z2 of a light touch.
    write(1, ADC, adcMode(2));
    for (int i = 0; i < 3; i++)
        tsc210xPeriodic(tsc);
    EXPECT_EQ(read(0, 0x02), 200);
    EXPECT_EQ(read(0, 0x03), 1800);
}

TEST_F(Tsc, TouchScanWaitsForThePen)
{
    write(1, ADC, adcMode(1));
    tsc210xPeriodic(tsc);
    EXPECT_FALSE(read(1, STATUS) & DATA_AVAIL) << "mode 1 does nothing with the pen up";

    // A fresh touch starts again from X even in the middle of a set.
    tsc210xPenInput(tsc, 10, 20);
    tsc210xPeriodic(tsc);  // X
    tsc210xPenInput(tsc, -1, -1);
    tsc210xPeriodic(tsc);
    tsc210xPenInput(tsc, 30, 40);
    tsc210xPeriodic(tsc);  // X again, not Y
    EXPECT_EQ(read(0, 0x00), 30);
    EXPECT_EQ(read(0, 0x01), 0) << "no Y was converted";
}

TEST_F(Tsc, VoltageInputs)
{
    tsc210xSetExtAdc(tsc, TscExternalAdcBat1, 4100);  // 820 counts
    tsc210xSetExtAdc(tsc, TscExternalAdcAux1, 1000);
    tsc210xSetExtAdc(tsc, TscExternalAdcAux2, 500);
    write(1, ADC, adcMode(6));
    EXPECT_EQ(read(0, 0x05), 820 * 4095 / 1250) << "against the 1.25 V reference";
    write(1, REF, 0x0001);
    write(1, ADC, adcMode(6, 2));
    EXPECT_EQ(read(0, 0x05), 1343 >> 2) << "against 2.5 V, in 10 bits";

    // Mode 11 steps through the battery and the auxiliary inputs.
    write(1, ADC, adcMode(11));  // BAT1
    tsc210xPeriodic(tsc);        // AUX1
    tsc210xPeriodic(tsc);        // AUX2
    EXPECT_EQ(read(0, 0x05), 1343);
    EXPECT_EQ(read(0, 0x07), 1000 * 4095 / 2500);
    EXPECT_EQ(read(0, 0x08), 500 * 4095 / 2500);
}

TEST_F(Tsc, ReadingResultsTakesThem)
{
    tsc210xPenInput(tsc, 1000, 2000);
    write(1, STATUS, 0x4000);   // PINTDAV: data available
    write(1, ADC, adcMode(1));  // X
    EXPECT_TRUE(pintdavHigh()) << "half a touch set is not data";
    tsc210xPeriodic(tsc);  // Y
    EXPECT_FALSE(pintdavHigh());
    EXPECT_EQ(read(1, STATUS), 0x4000 | 0x2000 | DATA_AVAIL | 0x400 | 0x200);
    read(0, 0x00);
    EXPECT_EQ(read(1, STATUS), 0x4000 | 0x2000 | DATA_AVAIL | 0x200);
    EXPECT_FALSE(pintdavHigh()) << "Y is still unread";
    read(0, 0x01);
    EXPECT_EQ(read(1, STATUS), 0x4000 | 0x2000);
    EXPECT_TRUE(pintdavHigh());
}

// PINTDAV in each of its modes (status bits 15-14), sampled pen up, pen down
// before the touch set is complete, with a complete unread set, and once it
// is read.
TEST_F(Tsc, PintdavModes)
{
    const struct {
        uint16_t status;
        bool penUp, midSet, setUnread, setRead;  // active (driven low)?
    } cases[] = {
        {0x0000, false, true, true, true},  // pen down
        {0x4000, false, false, true, false},  // data available
        {0x8000, false, true, false, true},  // pen down, until data is available
        {0xC000, false, true, false, true},
    };
    for (const auto& c : cases) {
        write(1, ADC, ADC_STOP);
        tsc210xPenInput(tsc, -1, -1);
        write(1, STATUS, c.status);
        tsc210xPeriodic(tsc);
        EXPECT_EQ(!pintdavHigh(), c.penUp) << std::hex << c.status;
        tsc210xPenInput(tsc, 5, 6);
        write(1, ADC, adcMode(1));
        EXPECT_EQ(!pintdavHigh(), c.midSet) << std::hex << c.status;
        tsc210xPeriodic(tsc);
        EXPECT_EQ(!pintdavHigh(), c.setUnread) << std::hex << c.status;
        read(0, 0x00);
        read(0, 0x01);
        EXPECT_EQ(!pintdavHigh(), c.setRead) << std::hex << c.status;
    }
}

// The guest sees the pen through a falling-edge interrupt on PINTDAV.
TEST_F(Tsc, PintdavInterruptsOnTouch)
{
    EXPECT_TRUE(pintdavHigh()) << "inactive from power-up";
    wr(GFER1, PINTDAV_BIT);
    write(1, STATUS, 0x0000);
    tsc210xPeriodic(tsc);
    EXPECT_FALSE(bus.line(PXA_I_GPIO_all));
    tsc210xPenInput(tsc, 5, 6);
    EXPECT_FALSE(bus.line(PXA_I_GPIO_all)) << "the chip sees the pen at its next scan";
    tsc210xPeriodic(tsc);
    EXPECT_TRUE(bus.line(PXA_I_GPIO_all));
    EXPECT_EQ(rd(GEDR1), PINTDAV_BIT);
}

TEST_F(Tsc, SoftResetKeepsResults)
{
    tsc210xPenInput(tsc, 1000, 2000);
    write(1, ADC, adcMode(3));  // X
    write(1, 0x05, 0x0012);     // config: kept
    write(2, 0x03, 0x0000);
    write(1, RSTCTRL, 0x1234);
    EXPECT_EQ(read(2, 0x03), 0x0000) << "only 0xBB00 resets";
    write(1, RSTCTRL, 0xBB00);
    EXPECT_EQ(read(1, ADC), 0x4000 | 0x8000);
    EXPECT_EQ(read(1, STATUS), 0xA000);
    EXPECT_EQ(read(2, 0x03), 0xC500);
    EXPECT_EQ(read(1, 0x05), 0x0012);
    EXPECT_EQ(read(0, 0x00), 1000) << "the results stay";
}

TEST_F(Tsc, Tsc2102)
{
    Tsc210x* t2 = tsc210xInitSsp(ssp, gpio, 25, -1, TscType2102);
    wr(GPDR0, 1u << CS_GPIO | 1u << 25);
    wr(GPSR0, 1u << 25);
    auto select2 = [&] {
        wr(GPCR0, 1u << 25);
        wr(GPSR0, 1u << 25);
    };
    // The TSC2101 of the fixture is never selected and keeps quiet.
    select2();
    xfer(cmd(false, 1, REF));
    xfer(0x0001);
    tsc210xSetExtAdc(t2, TscExternalAdcBat1, 4200);  // 700 counts
    tsc210xSetExtAdc(t2, TscExternalAdcBat2, 3000);  // 500
    select2();
    xfer(cmd(false, 1, ADC));
    xfer(adcMode(7));  // BAT2 on this chip
    select2();
    xfer(cmd(false, 1, ADC));
    xfer(adcMode(6));
    const auto read2 = [&](unsigned page, unsigned addr) {
        select2();
        xfer(cmd(true, page, addr));
        return xfer(0);
    };
    EXPECT_EQ(read2(0, 0x06), 500 * 4095 / 2500);
    EXPECT_EQ(read2(0, 0x05), 700 * 4095 / 2500);

    // The headset and mixer amplifiers are missing: writes vanish.
    select2();
    xfer(cmd(false, 2, 0x01));
    xfer(0x1234);
    EXPECT_EQ(read2(2, 0x04), 0x4410);
}

using TscDeath = Tsc;

TEST_F(TscDeath, MissingRegistersStop)
{
    const struct {
        TscChipType typ;
        bool read;
        unsigned page, addr;
        const char* line;
    } cases[] = {
        {TscType2101, true, 0, 0x04, "TSC read 0\\.0x04 -> FAIL\nhalt for now\n"},
        {TscType2101, true, 0, 0x06, "TSC read 0\\.0x06 -> FAIL\nhalt for now\n"},
        {TscType2101, true, 0, 0x0B, "TSC read 0\\.0x0b -> FAIL\nhalt for now\n"},
        {TscType2101, true, 1, 0x0E, "TSC read 1\\.0x0e -> FAIL\nhalt for now\n"},
        {TscType2101, false, 1, 0x0E, "TSC write 1\\.0x0e <- 0x0000\nhalt for now\n"},
        {TscType2101, true, 2, 0x28, "TSC read 2\\.0x28 -> FAIL\nhalt for now\n"},
        {TscType2101, false, 3, 0x00, "TSC write 3\\.0x00 <- 0x0000\nhalt for now\n"},
        {TscType2102, true, 1, 0x02, "TSC read 1\\.0x02 -> FAIL\nhalt for now\n"},
        {TscType2102, false, 1, 0x0D, "TSC write 1\\.0x0d <- 0x0000\nhalt for now\n"},
        {TscType2102, true, 2, 0x01, "TSC read 2\\.0x01 -> FAIL\nhalt for now\n"},
        {TscType2102, true, 2, 0x03, "TSC read 2\\.0x03 -> FAIL\nhalt for now\n"},
        {TscType2102, false, 2, 0x27, "TSC write 2\\.0x27 <- 0x0000\nhalt for now\n"},
    };
    for (const auto& c : cases) {
        EXPECT_DEATH(
            {
                tsc210xInitSsp(ssp, gpio, 26, -1, c.typ);
                wr(GPDR0, 1u << 26);
                wr(GPSR0, 1u << 26);
                wr(GPCR0, 1u << 26);
                xfer(cmd(c.read, c.page, c.addr));
                xfer(0);
            },
            c.line);
    }
}

TEST_F(TscDeath, ScanMode9Stops)
{
    EXPECT_DEATH(write(1, ADC, adcMode(9)), "TSC write 1\\.0x00 <- 0x2400\nnot sure how this mode works\\. halt\n");
}

TEST_F(TscDeath, FullSspStops)
{
    EXPECT_DEATH(
        {
            for (int i = 0; i < 8; i++)  // the fixture's chip took one of 8 slots
                tsc210xInitSsp(ssp, gpio, 40, -1, TscType2101);
        },
        "^cannot add TSC210x to SSP\n$");
}

// The uWire end: a chip-select event selects, a transfer sends and then
// receives a second word.
TEST(TscUwire, TransfersThroughTheClientCallback)
{
    SocUwire uw{};
    Tsc210x* tsc = tsc210xInitUWire(&uw, 0, nullptr, -1, TscType2101);
    ASSERT_EQ(uw.data, tsc);
    const auto call = [&](int bitsTo, int bitsFrom, uint16_t sent) {
        return uint16_t(uw.cbk(uw.data, int_fast8_t(bitsTo), int_fast8_t(bitsFrom), sent));
    };
    EXPECT_EQ(call(16, 16, cmd(true, 1, ADC)), 0) << "not selected yet";
    EXPECT_EQ(call(-1, -1, 0), 0) << "a release does not select";
    EXPECT_EQ(call(16, 16, cmd(true, 1, ADC)), 0);
    EXPECT_EQ(call(-1, -1, 1), 0);
    EXPECT_EQ(call(16, 16, cmd(true, 1, ADC)), 0x4000) << "command out, register back";
    EXPECT_EQ(call(0, 16, 0), 0x4000) << "a receive-only transfer reads again";

    call(-1, -1, 1);
    call(16, 0, cmd(false, 1, REF));
    EXPECT_EQ(call(16, 0, 0x0021), 0);
    call(-1, -1, 1);
    EXPECT_EQ(call(16, 16, cmd(true, 1, REF)), 0x0021);

    EXPECT_DEATH(tsc210xInitUWire(&uw, 0, nullptr, -1, TscType2101), "^cannot add TSC210x to uWire\n$");
}

}  // namespace
