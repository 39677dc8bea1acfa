// The OMAP I2C controller on the assembled SoC with a test device on the
// bus: its register map, transfers driven by the CPU's register accesses and
// by DMA, the interrupt pulses and DMA requests, and the lines that stop the
// emulation.
#include "machine.h"
#include "omap_DMA.h"
#include "omap_I2C.h"
#include "omap_IC.h"
#include "omap_harness.h"

#include <deque>
#include <gtest/gtest.h>
#include <string>
#include <utility>
#include <vector>

namespace {

constexpr uint32_t I2C = OMAP_I2C_BASE;
constexpr uint32_t REV = I2C + 0x00, IE = I2C + 0x04, STAT = I2C + 0x08, IV = I2C + 0x0C, BUF = I2C + 0x14,
                   CNT = I2C + 0x18, DATA = I2C + 0x1C, CON = I2C + 0x24, OA = I2C + 0x28, SA = I2C + 0x2C,
                   PSC = I2C + 0x30, SCLL = I2C + 0x34, SCLH = I2C + 0x38, SYSTEST = I2C + 0x3C;
constexpr uint32_t STT = 1u << 0, STP = 1u << 1, RM = 1u << 2, TRX = 1u << 9, MST = 1u << 10, BE = 1u << 14,
                   EN = 1u << 15;
constexpr uint32_t NACK = 1u << 1, RRDY = 1u << 3, XRDY = 1u << 4 | 1u << 10, BB = 1u << 12;
constexpr uint32_t I2C_BIT = 1u << (OMAP_I_I2C - 32);

// A device at address 0x50 that takes what is written to it and answers
// reads from a queue; it logs what it saw after being addressed.
struct Device {
    uint8_t addr = 0x50;
    bool addressed = false, wantAddr = false;
    std::deque<uint8_t> toSend;
    std::vector<std::string> log;

    static uint_fast8_t act(void* ud, ActionI2C a, uint_fast8_t p)
    {
        return static_cast<Device*>(ud)->action(a, p);
    }
    uint_fast8_t action(ActionI2C a, uint_fast8_t p)
    {
        char line[16];
        switch (a) {
        case i2cStart:
        case i2cRestart: wantAddr = true; return 0;
        case i2cStop: addressed = false; return 0;
        case i2cTx:
            if (wantAddr) {
                wantAddr = false;
                addressed = (p >> 1) == addr;
                return addressed;
            }
            if (!addressed)
                return 0;
            snprintf(line, sizeof line, "tx %02x", unsigned(p));
            log.push_back(line);
            return 1;
        case i2cRx: {
            if (!addressed)
                return 0;
            snprintf(line, sizeof line, "rx %u", unsigned(p));
            log.push_back(line);
            const uint8_t v = toSend.empty() ? 0xFF : toSend.front();
            if (!toSend.empty())
                toSend.pop_front();
            return v;
        }
        }
        return 0;
    }
};

using Log = std::vector<std::string>;

class OmapI2c : public testing::Test {
protected:
    OmapRig r;
    Device dev;

    void attach() { ASSERT_TRUE(socI2cDeviceAdd(r.soc->i2c, Device::act, &dev)); }
    // Whether the controller pulsed its level-2 source since the last look.
    bool pulsed()
    {
        const bool p = r.itr2() & I2C_BIT;
        r.wr(IC2 + IC_ITR, ~I2C_BIT);
        return p;
    }
    // Addresses the device for a transfer of `count` bytes; `extra` adds to
    // the configuration.
    std::string start(uint32_t count, uint32_t extra)
    {
        r.wr(SA, 0x50);
        r.wr(CNT, count);
        return stderrOf([&] { r.wr(CON, EN | MST | STT | extra); });
    }
};

TEST_F(OmapI2c, RegisterMap)
{
    EXPECT_EQ(r.rd(REV), 0x10u);
    const struct {
        uint32_t pa, written, read;
    } table[] = {
        {IE, 0xFFFF, 0x1E},     {BUF, 0xFFFF, 0x8080},  {CNT, 0xABCD, 0xABCD}, {OA, 0xFFFF, 0x3FF},
        {SA, 0xFFFF, 0x3FF},    {PSC, 0x1234, 0x34},    {SCLL, 0x1FF, 0xFF},   {SCLH, 0x0156, 0x56},
        {SYSTEST, 0xFFFF, 0xF00F}, {CON, 0xC206, 0xC206},
    };
    for (const auto& t : table) {
        r.wr(t.pa, t.written);
        EXPECT_EQ(r.rd(t.pa), t.read) << std::hex << t.pa;
    }
    EXPECT_EQ(r.rd(SYSTEST, 1), 0x0Fu) << "a read delivers the access's width";
    EXPECT_EQ(r.rd(CNT, 2), 0xABCDu);
    r.wr(PSC, 0x77, 1);
    EXPECT_EQ(r.rd(PSC), 0x77u);

    uint32_t v = 0;
    for (uint32_t pa : {REV, STAT, IV, I2C + 0x10, I2C + 0x20})
        EXPECT_FALSE(r.tryAccess(pa, 4, true, &v)) << std::hex << pa;
    for (uint32_t pa : {I2C + 0x10, I2C + 0x20})
        EXPECT_FALSE(r.tryAccess(pa, 2, false, &v)) << std::hex << pa;
    std::string err = stderrOf([&] { EXPECT_FALSE(r.tryAccess(CNT + 2, 2, false, &v)); });
    EXPECT_EQ(err, "socI2cPrvMemAccessF: Unexpected read of 2 bytes to 0xfffb381a\n");
    err = stderrOf([&] { EXPECT_FALSE(r.tryAccess(CNT, 8, true, &v)); });
    EXPECT_EQ(err, "socI2cPrvMemAccessF: Unexpected write of 8 bytes to 0xfffb3818\n");
}

TEST_F(OmapI2c, ConfigurationWithoutEnableResetsEverything)
{
    for (uint32_t pa : {IE, BUF, CNT, OA, SA, PSC, SCLL, SCLH, SYSTEST})
        r.wr(pa, 0x3FF);
    r.wr(CON, EN | TRX);
    r.wr(CON, TRX | STP);
    for (uint32_t pa : {IE, BUF, CNT, OA, SA, PSC, SCLL, SCLH, SYSTEST, CON, STAT})
        EXPECT_EQ(r.rd(pa), 0u) << std::hex << pa;
}

// Nobody answers the address: the start and the address byte are traced,
// the bus stays busy with no acknowledge, and the vector reports it once.
TEST_F(OmapI2c, UnansweredAddressSetsNoAcknowledge)
{
    r.wr(IE, NACK);
    r.wr(SA, 0x50);
    const std::string err = stderrOf([&] { r.wr(CON, 0x8603); });
    EXPECT_EQ(err, "I2C: start 0x00 -> 0x00\nI2C: tx 0xa0 -> 0x00\n");
    EXPECT_EQ(r.rd(STAT), BB | NACK);
    EXPECT_TRUE(pulsed());
    EXPECT_EQ(r.rd(IV), 2u);
    EXPECT_EQ(r.rd(IV), 0u);
    EXPECT_EQ(r.rd(STAT), BB);
    EXPECT_FALSE(pulsed());
}

TEST_F(OmapI2c, WriteTransferByTheCpu)
{
    attach();
    EXPECT_EQ(start(5, TRX | STP), "I2C: start 0x00 -> 0x00\nI2C: tx 0xa0 -> 0x01\n");
    EXPECT_EQ(r.rd(STAT), BB | XRDY) << "waiting for data";
    std::string err = stderrOf([&] { r.wr(DATA, 0x11, 1); });
    EXPECT_EQ(err, "I2C: tx 0x11 -> 0x01\n");
    r.wr(DATA, 0x3322, 2);
    r.wr(CON, EN | MST | TRX | STP | BE);  // halfwords swapped from here
    r.wr(DATA, 0x4455, 4);
    EXPECT_EQ(dev.log, (Log{"tx 11", "tx 22", "tx 33", "tx 44", "tx 55"}));
    EXPECT_EQ(r.rd(CNT), 0u);
    EXPECT_EQ(r.rd(STAT), XRDY) << "stopped: the bus is free";
}

// A halfword with one byte left sends its low byte, and the count ends at
// 0 with the stop instead of running on from 0xFFFF.
TEST_F(OmapI2c, HalfwordForTheLastByteSendsOneAndStops)
{
    attach();
    start(1, TRX | STP);
    r.wr(DATA, 0xBBAA, 2);
    EXPECT_EQ(dev.log, (Log{"tx aa"}));
    EXPECT_EQ(r.rd(CNT), 0u);
    EXPECT_EQ(r.rd(STAT) & BB, 0u);
}

// In the repeat mode the count is not looked at: a halfword goes out whole
// and the stop follows the next data.
TEST_F(OmapI2c, RepeatModeStopsAfterTheNextData)
{
    attach();
    start(0, TRX | RM);
    r.wr(DATA, 0x2211, 2);
    EXPECT_EQ(r.rd(STAT) & BB, BB);
    r.wr(CON, EN | MST | TRX | RM | STP);
    r.wr(DATA, 0x33, 1);
    EXPECT_EQ(dev.log, (Log{"tx 11", "tx 22", "tx 33"}));
    EXPECT_EQ(r.rd(STAT) & BB, 0u);
    EXPECT_EQ(r.rd(CNT), 0u);
}

// Each byte but the last is acknowledged, the holding register takes two at
// a time and the stop follows the last.
TEST_F(OmapI2c, ReadTransferByTheCpu)
{
    attach();
    dev.toSend = {0xA1, 0xA2, 0xA3};
    EXPECT_EQ(start(3, STP),
              "I2C: start 0x00 -> 0x00\nI2C: tx 0xa1 -> 0x01\nI2C: rx 0x01 -> 0xa1\nI2C: rx 0x01 -> 0xa2\n");
    EXPECT_EQ(r.rd(STAT), BB | RRDY);
    EXPECT_EQ(r.rd(DATA, 2), 0xA2A1u);
    EXPECT_EQ(r.rd(STAT) & BB, 0u) << "the last byte came with the read";
    EXPECT_EQ(r.rd(DATA, 1), 0xA3u);
    EXPECT_EQ(dev.log, (Log{"rx 1", "rx 1", "rx 0"}));
}

TEST_F(OmapI2c, BigEndianModeSwapsReadHalfwords)
{
    attach();
    dev.toSend = {0x12, 0x34};
    start(2, STP | BE);
    EXPECT_EQ(r.rd(DATA, 4), 0x1234u);
}

// The interrupt pulses when an enabled bit becomes pending: newly set, or
// newly enabled while set; a ready bit served by DMA does not count.
TEST_F(OmapI2c, InterruptPulsesWhenAnEnabledBitBecomesPending)
{
    attach();
    r.wr(IE, 0x10);
    start(4, TRX | STP);
    EXPECT_TRUE(pulsed()) << "transmit ready";
    r.wr(DATA, 0x01, 1);
    EXPECT_FALSE(pulsed()) << "still set, not new";
    EXPECT_EQ(r.rd(IV), 5u);
    r.wr(DATA, 0x02, 1);
    EXPECT_TRUE(pulsed()) << "set again after the vector read";
    EXPECT_EQ(r.rd(IV), 5u);
    r.wr(BUF, 0x80);
    r.wr(DATA, 0x03, 1);
    EXPECT_FALSE(pulsed()) << "served by DMA";
    r.wr(BUF, 0);
    EXPECT_TRUE(pulsed()) << "enabled again while set";
}

// With receive DMA enabled, a DMA channel synchronised on the receive
// request empties the holding register halfword by halfword; the request
// comes from the ready bit, and a ready bit that DMA serves does not
// interrupt.
TEST_F(OmapI2c, ReceiveByDma)
{
    attach();
    dev.toSend = {1, 2, 3, 4, 5, 6};
    const uint32_t ch = OMAP_DMA_CHS_BASE + 0x40 * 5, dst = RAM_BASE + 0x400;
    const std::pair<uint32_t, uint32_t> regs[] = {
        {0x00, 1},          {0x08, DATA & 0xFFFF}, {0x0A, DATA >> 16}, {0x0C, dst & 0xFFFF},
        {0x0E, dst >> 16},  {0x10, 3},             {0x12, 1},          {0x02, 0x4080 | DMA_REQ_I2C_RX},
    };
    for (auto [off, v] : regs)
        r.wr(ch + off, v, 2);
    r.wr(IE, 0x08);
    r.wr(BUF, 0x8000);
    start(6, STP);
    EXPECT_EQ(r.rd(STAT), BB | RRDY);
    EXPECT_FALSE(pulsed());
    for (unsigned i = 0; i < 3; i++)
        socDmaPeriodic(r.soc->dma);
    EXPECT_EQ(r.rd(dst, 4), 0x04030201u);
    EXPECT_EQ(r.rd(dst + 4, 2), 0x0605u);
    EXPECT_EQ(r.rd(ch + 0x02, 2) & 0x80, 0u) << "the channel's block is done";
    EXPECT_EQ(r.rd(STAT) & BB, 0u);
    EXPECT_EQ(dev.log, (Log{"rx 1", "rx 1", "rx 1", "rx 1", "rx 1", "rx 0"}));
}

TEST_F(OmapI2c, NinthDeviceIsRefused)
{
    for (unsigned i = 0; i < 8; i++)
        EXPECT_TRUE(socI2cDeviceAdd(r.soc->i2c, Device::act, &dev));
    EXPECT_FALSE(socI2cDeviceAdd(r.soc->i2c, Device::act, &dev));
}

// The guest feeds a write to the device by DMA: a halfword per DMA step,
// each sent at once, and the channel's block end interrupts.
TEST(OmapI2cGuest, WriteFedByDmaOneHalfwordPerStep)
{
    Device dev;
    nullBoard.setup = [&](SocPeriphs* sp, Keypad*, VSD*) {
        ASSERT_TRUE(socI2cDeviceAdd(sp->i2c, Device::act, &dev));
    };
    OmapRig r("omap_i2c_dma");
    nullBoard.setup = nullptr;
    std::vector<std::pair<uint32_t, size_t>> grew;
    size_t seen = 0;
    stderrOf([&] {
        ASSERT_NE(r.runUntil(5000,
                             [&](uint32_t n) {
                                 if (dev.log.size() != seen)
                                     grew.push_back({n, seen = dev.log.size()});
                                 return r.mailbox(0) == MAILBOX_DONE;
                             }),
                  0u);
    });
    EXPECT_EQ(grew, (std::vector<std::pair<uint32_t, size_t>>{{1024, 2}, {2048, 4}, {3072, 6}}));
    EXPECT_EQ(dev.log, (Log{"tx 11", "tx 22", "tx 33", "tx 44", "tx 55", "tx 66"}));
    EXPECT_EQ(r.mailbox(1), uint32_t(OMAP_I_DMA_CH1_CH7)) << "SIR_IRQ";
    EXPECT_EQ(r.mailbox(2), 0x60u) << "block end; the request still seen: the ready bit stays";
    EXPECT_EQ(r.mailbox(3), XRDY) << "stopped, bus free";
    EXPECT_EQ(r.mailbox(4), 0u) << "count";
}

TEST(OmapI2cDeathTest, GuestMistakesStopTheEmulation)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    OmapRig r;
    EXPECT_DEATH(r.wr(CON, EN | MST | 1u << 11), "^start byte mode not supported \\(who needs it anyways\\?\\)\n$");
    EXPECT_DEATH(r.wr(CON, EN | MST | 1u << 8), "^XA mode not supported \\(who needs it anyways\\?\\)\n$");
    EXPECT_DEATH(r.rd(DATA, 2), "^read while fifo is empty\n$");
    r.wr(CON, EN | TRX);  // no master: the bus does not take the data
    r.wr(DATA, 0x12, 1);
    EXPECT_DEATH(r.wr(DATA, 0x34, 1), "^write while fifo is full\n$");
}

}  // namespace
