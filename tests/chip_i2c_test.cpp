// The TPS65010, AK4534 and AN32502A together on the PXA I2C bus, driven
// through the controller's registers as the guest drives them: the address
// and register phases, the register files and their masks, acknowledges,
// and the traces.
#include "i2cdev_AN32502A.h"
#include "i2cRegDev.h"
#include "i2cdev_TPS65010.h"
#include "i2sdev_AK4534.h"
#include "pxa_I2C.h"
#include "pxa_I2S.h"
#include "pxa_serial_bus.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

// Drives three chips byte by byte through the controller registers and compares the bytes,
// acknowledges and printed text with fixed expectations. The fixture puts all three on one
// controller, so the address byte decides which chip answers. writeRegs and readRegs build whole
// transactions from addr, sendByte and recv; both send a register number after the address, and
// the data bytes count upward from it. Two tests do without the fixture: one calls the register
// state machine directly, the other fills the bus beforehand.
constexpr uint32_t IDBR = PXA_I2C_BASE + 0x08;
constexpr uint32_t ICR = PXA_I2C_BASE + 0x10;
constexpr uint32_t ISR = PXA_I2C_BASE + 0x18;
// These are ICR bits and those on the next line are ISR bits: 0x02 is STOP in one and NAK in the
// other.
constexpr uint32_t START = 0x01, STOP = 0x02, ACKNAK = 0x04, TB = 0x08, IUE = 0x40;
constexpr uint32_t NAK = 0x02, IRF = 0x80;

constexpr uint8_t TPS = 0x48, AK = 0x10, AN = 0x73;

class I2cChips : public SerialTest {
protected:
    SocI2c* i2c = socI2cInit(bus.mem, bus.ic, bus.dma);
    Tps65010* tps = tps65010Init(i2c);
    AK4534* ak = ak4534Init(i2c, socI2sInit(bus.mem, bus.ic, bus.dma), nullptr);
    An32502A* an = an32502aInit(i2c);

    // Each returns whether the byte was acknowledged.
    bool sendByte(uint8_t b, uint32_t flags)
    {
        // The byte must be in IDBR before TB starts the transfer. The acknowledge is read at once,
        // without polling, as the transfer is done when the ICR write returns.
        wr(IDBR, b);
        wr(ICR, IUE | TB | flags);
        return !(rd(ISR) & NAK);
    }
    // The 7-bit address moves up one place to make room for the direction bit: 0x48 gives 0x90 to
    // write and 0x91 to read.
    bool addr(uint8_t dev, bool read) { return sendByte(uint8_t(dev << 1 | read), START); }
    uint8_t recv(bool last)
    {
        // Refusing the last byte with ACKNAK tells the chip to stop sending, and STOP ends the
        // transaction with it.
        wr(ICR, IUE | TB | (last ? ACKNAK | STOP : 0));
        const uint8_t v = uint8_t(rd(IDBR));
        wr(ISR, IRF);
        return v;
    }
    void stop() { wr(ICR, IUE); }  // lets go of START for the next transaction

    // A write of `data` from register `reg`; the acknowledge of each data byte.
    std::vector<bool> writeRegs(uint8_t dev, uint8_t reg, const std::vector<uint8_t>& data)
    {
        stop();
        EXPECT_TRUE(addr(dev, false));
        EXPECT_TRUE(sendByte(reg, 0));
        std::vector<bool> acks;
        for (size_t i = 0; i < data.size(); i++)
            acks.push_back(sendByte(data[i], i + 1 == data.size() ? STOP : 0));
        return acks;
    }
    // The register number written, then a repeated start for the read.
    std::vector<uint8_t> readRegs(uint8_t dev, uint8_t reg, unsigned n)
    {
        stop();
        EXPECT_TRUE(addr(dev, false));
        EXPECT_TRUE(sendByte(reg, 0));
        // START is dropped without a STOP, so the following START is a repeated one and the chip
        // keeps the register number.
        wr(ICR, IUE);
        EXPECT_TRUE(addr(dev, true));
        std::vector<uint8_t> v;
        for (unsigned i = 0; i < n; i++)
            v.push_back(recv(i + 1 == n));
        return v;
    }
    uint8_t tpsReg(uint8_t reg) { return readRegs(TPS, reg, 1)[0]; }
};

TEST_F(I2cChips, Tps65010InitialValuesInOneBurst)
{
    const std::vector<uint8_t> expected = {0x00, 0x00, 0x00, 0xFF, 0xFF, 0x00, 0x00, 0x1B, 0x00,
                                           0x00, 0x00, 0x00, 0x73, 0x68, 0x88, 0x00, 0x00, 0x00};
    EXPECT_EQ(readRegs(TPS, 0, 18), expected) << "beyond 0x10 reads 0";
}

TEST_F(I2cChips, Tps65010WriteMasks)
{
    const struct {
        uint8_t reg, from, write, result;
    } cases[] = {
        {0x01, 0x00, 0xFF, 0x0E},  // REG_CHGSTATUS: only bits 3-1
        {0x02, 0x00, 0xFF, 0x00},  // REG_REGSTATUS
        {0x05, 0x00, 0xFF, 0x00},  // REG_ACKINT1
        {0x06, 0x00, 0xFF, 0x00},  // REG_ACKINT2
        {0x07, 0x1B, 0xA5, 0xA5},  // REG_CHGCONFIG
        {0x10, 0x00, 0x35, 0x31},  // REG_DEFGPRIO: high nibble 3 enables level bits 0 and 1
        {0x10, 0x31, 0x0F, 0x01},  // no enables written: level bits stay
    };
    // The rows run in order on one chip, the last starting from the 0x31 its predecessor left.
    // Written 0x35, the high nibble 3 lets bits 0 and 1 of the 5 through, giving 1 and so 0x31;
    // written 0x0F, no level bit is enabled, so the 1 stays and the result is 0x01.
    for (const auto& c : cases) {
        EXPECT_EQ(tpsReg(c.reg), c.from) << std::hex << unsigned(c.reg);
        EXPECT_EQ(writeRegs(TPS, c.reg, {c.write}), std::vector<bool>{true}) << "acknowledged all the same";
        EXPECT_EQ(tpsReg(c.reg), c.result) << std::hex << unsigned(c.reg);
    }
}

TEST_F(I2cChips, Tps65010BurstStopsAtTheLastRegister)
{
    std::vector<uint8_t> data(18);
    for (unsigned i = 0; i < data.size(); i++)
        data[i] = uint8_t(0x40 + i);
    std::vector<bool> acks(18, true);
    // Index 17 would be register 0x11; the 17 bytes before it fill 0x00 to 0x10.
    acks[17] = false;
    EXPECT_EQ(writeRegs(TPS, 0, data), acks);
    EXPECT_EQ(tpsReg(0x00), 0x40);
    EXPECT_EQ(tpsReg(0x0F), 0x4F);
    EXPECT_EQ(tpsReg(0x10), 0x50);
}

TEST_F(I2cChips, OtherAddressesAreIgnored)
{
    stop();
    EXPECT_FALSE(addr(0x49, false)) << "nobody there";
    // Taken by a chip, these two bytes would set register 7 to 0, so the unchanged values 0x1B and
    // 0x01 below show that nobody listened.
    EXPECT_FALSE(sendByte(0x07, 0));
    EXPECT_FALSE(sendByte(0x00, STOP));
    EXPECT_EQ(tpsReg(0x07), 0x1B);
    EXPECT_EQ(readRegs(AK, 0x07, 1)[0], 0x01);
}

TEST_F(I2cChips, ReadBeforeRegister)
{
    testing::internal::CaptureStderr();
    stop();
    EXPECT_TRUE(addr(TPS, true));
    EXPECT_EQ(recv(true), 0);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "unexpected read before register specified\n");
}

// The PXA controller picks the direction from the address byte, so these
// mistakes reach the chips only from other controllers.
TEST(I2cRegDev, DirectionMismatches)
{
    I2cRegDev d{};
    testing::internal::CaptureStderr();
    i2cRegDevAction(&d, TPS, true, i2cStart, 0);
    EXPECT_EQ(i2cRegDevAction(&d, TPS, true, i2cTx, TPS << 1 | 1).val, 1);
    const I2cRegDevEvent tx = i2cRegDevAction(&d, TPS, true, i2cTx, 0x01);
    EXPECT_EQ(tx.kind, I2cRegDevEvent::Done);
    EXPECT_EQ(tx.val, 0);
    // The restart makes the state machine expect an address byte again, here one for writing, so
    // that the read after it goes in the wrong direction.
    i2cRegDevAction(&d, TPS, true, i2cRestart, 0);
    i2cRegDevAction(&d, TPS, true, i2cTx, TPS << 1);
    const I2cRegDevEvent rx = i2cRegDevAction(&d, TPS, true, i2cRx, 1);
    EXPECT_EQ(rx.kind, I2cRegDevEvent::Done);
    EXPECT_EQ(rx.val, 0);
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "unexpected write in read mode\n"
              "unexpected read in write mode\n");
}

TEST_F(I2cChips, Ak4534Registers)
{
    EXPECT_EQ(readRegs(AK, 10, 3), (std::vector<uint8_t>{0x36, 0x10, 0x00}));
    EXPECT_EQ(readRegs(AK, 0, 16), (std::vector<uint8_t>{0x00, 0x80, 0x00, 0x03, 0x02, 0x00, 0x11, 0x01, 0x00,
                                                         0x40, 0x36, 0x10, 0x00, 0x00, 0x00, 0x00}));

    testing::internal::CaptureStderr();
    // Register 15 takes its byte; the pointer then moves on to 0x10, where a write is not
    // acknowledged and a read gives 0.
    EXPECT_EQ(writeRegs(AK, 15, {0xFF, 0x12}), (std::vector<bool>{true, false}));
    EXPECT_EQ(readRegs(AK, 15, 2), (std::vector<uint8_t>{0xFF, 0x00}));
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "UNKNOWN REG WRITTEN  0x12 -> [0x10]\n"
              "UNKNOWN REG READ: 0x10\n");

    // A read without a register byte goes on from where the pointer stands.
    writeRegs(AK, 4, {0xAB});
    stop();
    EXPECT_TRUE(addr(AK, true));
    EXPECT_EQ(recv(true), 0x00) << "register 5";
}

TEST_F(I2cChips, An32502aTracesWrites)
{
    testing::internal::CaptureStderr();
    EXPECT_EQ(writeRegs(AN, 0, {0x11, 0x22, 0x33, 0x44}), (std::vector<bool>{true, true, true, false}));
    EXPECT_EQ(readRegs(AN, 1, 1)[0], 0);
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "AN: writing 0x11 -> 0x00\n"
              "AN: writing 0x22 -> 0x01\n"
              "AN: writing 0x33 -> 0x02\n"
              "AN: writing 0x44 -> 0x03\n"
              "AN32502A does not support register reading\n");
}

TEST(I2cChipsDeath, FullBusStops)
{
    SerialBus bus;
    SocI2c* i2c = socI2cInit(bus.mem, bus.ic, bus.dma);
    const auto none = [](void*, ActionI2C, uint_fast8_t) -> uint_fast8_t { return 0; };
    // Eight stub devices take up the room on the bus, so each chip's own add fails.
    for (int i = 0; i < 8; i++)
        ASSERT_TRUE(socI2cDeviceAdd(i2c, none, nullptr));
    EXPECT_DEATH(tps65010Init(i2c), "^cannot add TPS65010 to I2C\n$");
    EXPECT_DEATH(ak4534Init(i2c, nullptr, nullptr), "^cannot add AK4534 to I2C\n$");
    EXPECT_DEATH(an32502aInit(i2c), "^cannot add AN32502A to I2C\n$");
}

}  // namespace
