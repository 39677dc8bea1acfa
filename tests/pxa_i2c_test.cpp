// The PXA I2C controller with test devices on the bus: the events each
// command produces, acknowledges and NACKs, the busy bit and the interrupt.
#include "pxa_I2C.h"
#include "pxa_IC.h"
#include "pxa_serial_bus.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

constexpr uint32_t IBMR = PXA_I2C_BASE + 0x00;
constexpr uint32_t IDBR = PXA_I2C_BASE + 0x08;
constexpr uint32_t ICR = PXA_I2C_BASE + 0x10;
constexpr uint32_t ISR = PXA_I2C_BASE + 0x18;
constexpr uint32_t ISAR = PXA_I2C_BASE + 0x20;

// ICR command bits, with the ISR status bits on the next line. Values overlap between the two
// registers: 0x01 is START or RWM, 0x02 STOP or NAK, 0x04 ACKNAK or UB, 0x40 IUE or ITE, so a mask
// only makes sense with its own register.
constexpr uint32_t START = 0x01, STOP = 0x02, ACKNAK = 0x04, TB = 0x08, MA = 0x10, IUE = 0x40;
constexpr uint32_t RWM = 0x01, NAK = 0x02, UB = 0x04, ITE = 0x40, IRF = 0x80;

// A register-file chip at one address, as the board's I2C chips are: after a
// write address the first byte sets the register pointer and later bytes
// write registers; reads return registers from the pointer on. Every event
// is logged as "start", "tx 160", "rx 1" and so on.
struct Chip {
    uint8_t addr;
    // Not owned; the vector must outlive the bus traffic. Chips may share one log or keep separate
    // ones.
    std::vector<std::string>* log;
    uint8_t regs[8] = {0x11, 0x22, 0x33, 0x44, 0x55, 0x66, 0x77, 0x88};
    // addrNext makes the next transmitted byte an address; pointerSet tells a register-pointer
    // byte from data. selected lasts until a stop or another address byte.
    bool addrNext = false, selected = false, pointerSet = false;
    uint8_t ptr = 0;

    // Bus callback; ud is the Chip registered with socI2cDeviceAdd. The name table is indexed by
    // the action value, so its order must match ActionI2C. For i2cRx the parameter is 1 when the
    // master will acknowledge the byte and 0 when it will NACK it.
    static uint_fast8_t act(void* ud, ActionI2C a, uint_fast8_t param)
    {
        Chip* c = static_cast<Chip*>(ud);
        static const char* const names[] = {"start", "restart", "stop", "tx", "rx"};
        std::string e = names[a];
        if (a == i2cTx || a == i2cRx)
            e += " " + std::to_string(param);
        c->log->push_back(e);
        return c->step(a, uint8_t(param));
    }
    // The result depends on the action: for a transmitted byte it is the acknowledge (1 or 0), for
    // a receive it is the data byte.
    uint_fast8_t step(ActionI2C a, uint8_t param)
    {
        switch (a) {
        case i2cStart:
        case i2cRestart: addrNext = true; return 0;
        case i2cStop: selected = false; return 0;
        case i2cTx:
            if (addrNext) {
                addrNext = false;
                // The low bit is the direction and the rest the address: 0xA0 >> 1 = 0x50 for a
                // write, and 0xA1 selects the same chip for a read.
                selected = (param >> 1) == addr;
                // A read address leaves the pointer alone, which is what lets a write of the
                // pointer followed by a repeated start read from that register.
                if (!(param & 1))
                    pointerSet = false;
                return selected;
            }
            if (!selected)
                return 0;
            // The index wraps after register 7. Bytes 0x02, 0x99 after a write address set the
            // pointer to 2, store 0x99 in regs[2] and leave the pointer at 3.
            if (pointerSet)
                regs[ptr++ & 7] = param;
            else
                ptr = param & 7;
            pointerSet = true;
            return 1;
        // An unselected chip must answer 0, since the answers of all devices on the bus are
        // combined.
        case i2cRx: return selected ? regs[ptr++ & 7] : 0;
        }
        return 0;
    }
};

class PxaI2c : public SerialTest {
protected:
    // Built by a member initialiser, after the SerialTest base has set up the bus, interrupt
    // controller and DMA it needs.
    SocI2c* i2c = socI2cInit(bus.mem, bus.ic, bus.dma);
    std::vector<std::string> log;
    // The byte has to be in IDBR first: the ICR write with TB performs the transfer at once, so
    // the log and ISR can be checked right after this returns.
    void send(uint8_t byte, uint32_t icr)
    {
        wr(IDBR, byte);
        wr(ICR, IUE | TB | icr);
    }
    // Reading IDBR does not clear IRF. A test that receives again must write IRF to ISR in
    // between, or the controller reports a full buffer.
    uint8_t recv(uint32_t icr)
    {
        wr(ICR, IUE | TB | icr);
        return uint8_t(rd(IDBR));
    }
    bool irq() { return bus.line(PXA_I_I2C); }
};

TEST_F(PxaI2c, RegisterMap)
{
    EXPECT_EQ(rd(IBMR), 3u);
    EXPECT_EQ(rd(IDBR), 0u);
    EXPECT_EQ(rd(ICR), 0u);
    EXPECT_EQ(rd(ISR), 0x40u);
    EXPECT_EQ(rd(ISAR), 0u);
    wr(ISAR, 0xFF);
    EXPECT_EQ(rd(ISAR), 0x7Fu);
    wr(IDBR, 0x1A5);
    EXPECT_EQ(rd(IDBR), 0xA5u);
    EXPECT_EQ(rd(ISR), 0x00u) << "a new byte empties nothing: the transmit buffer is full";
    uint32_t v = 0;
    EXPECT_FALSE(bus.access(IBMR, 4, true, &v));
    // Registers lie 8 bytes apart; these are the words between them and the one following ISAR.
    for (uint32_t off : {0x04u, 0x0Cu, 0x14u, 0x1Cu, 0x24u}) {
        SCOPED_TRACE(off);
        EXPECT_FALSE(bus.access(PXA_I2C_BASE + off, 4, false, &v));
    }
    testing::internal::CaptureStderr();
    EXPECT_FALSE(bus.access(ISR, 2, false, &v));
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "socI2cPrvMemAccessF: Unexpected read of 2 bytes to 0x40301698\n");
}

TEST_F(PxaI2c, AddressNobodyAnswersIsNacked)
{
    // The chip sits at 0x48 while 0xA0 addresses 0x50, so it sees both events but returns 0 for
    // the address byte.
    Chip c{0x48, &log};
    socI2cDeviceAdd(i2c, Chip::act, &c);
    send(0xA0, START);
    EXPECT_EQ(log, (std::vector<std::string>{"start", "tx 160"}));
    EXPECT_EQ(rd(ISR), NAK | UB | ITE);
    EXPECT_EQ(rd(ICR), IUE | START) << "transfer byte clears itself";
}

TEST_F(PxaI2c, WriteThenRepeatedStartRead)
{
    Chip c{0x50, &log};
    socI2cDeviceAdd(i2c, Chip::act, &c);
    send(0xA0, START);
    EXPECT_EQ(rd(ISR), UB | ITE) << "acknowledged";
    send(0x02, 0);
    send(0x99, 0);
    EXPECT_EQ(c.regs[2], 0x99);
    EXPECT_EQ(rd(ISR), UB | ITE);
    // Only the log is emptied. No stop was sent, so the bus is still busy and the next START is
    // logged as a restart.
    log.clear();

    // Register pointer 2, then a repeated start for the read.
    send(0xA0, START);
    // Sending without START also drops that bit in ICR, so the START of the next send is a new
    // rising edge.
    send(0x02, 0);
    send(0xA1, START);
    EXPECT_EQ(rd(ISR), RWM | UB | ITE) << "read mode from the address byte";
    EXPECT_EQ(recv(0), 0x99);
    EXPECT_EQ(rd(ISR), RWM | UB | ITE | IRF);
    wr(ISR, IRF);
    // The first read moved the pointer from 2 to 3, hence regs[3] = 0x44. ACKNAK shows up as "rx
    // 0" in the log, and STOP follows the byte.
    EXPECT_EQ(recv(ACKNAK | STOP), 0x44);
    EXPECT_EQ(log, (std::vector<std::string>{"restart", "tx 160", "tx 2", "restart", "tx 161", "rx 1", "rx 0",
                                             "stop"}));
    EXPECT_EQ(rd(ISR), ITE | IRF | UB | NAK) << "NAK sent, read mode over, still busy right after the stop";
    // This write does two things: it clears IRF, and as the first register write after the stop it
    // ends the busy state. NAK was not written, so it stays.
    wr(ISR, IRF);
    EXPECT_EQ(rd(ISR), ITE | NAK) << "busy ends at the next register write";
    send(0xA0, START);
    EXPECT_EQ(log.back(), "tx 160");
    EXPECT_EQ(log[log.size() - 2], "start") << "a fresh start once the bus is free";
}

TEST_F(PxaI2c, StartIsAnEdgeAndRestartsWhileBusy)
{
    Chip c{0x50, &log};
    socI2cDeviceAdd(i2c, Chip::act, &c);
    wr(ICR, IUE | START);
    // START is already set in ICR, so this write has no rising edge and sends nothing. It takes
    // the write without START below to arm it again.
    wr(ICR, IUE | START);
    EXPECT_EQ(log, (std::vector<std::string>{"start"}));
    wr(ICR, IUE);
    wr(ICR, IUE | START);
    EXPECT_EQ(log, (std::vector<std::string>{"start", "restart"}));
}

TEST_F(PxaI2c, StopWithAByteAndMasterAbort)
{
    Chip c{0x50, &log};
    socI2cDeviceAdd(i2c, Chip::act, &c);
    send(0xA0, START);
    send(0x05, STOP);
    EXPECT_EQ(log, (std::vector<std::string>{"start", "tx 160", "tx 5", "stop"}));
    EXPECT_TRUE(rd(ISR) & UB);
    // The value is irrelevant; any register write would end the busy state left by the stop.
    wr(ISAR, 0);
    EXPECT_FALSE(rd(ISR) & UB);

    log.clear();
    send(0xA1, START);
    // MA alone sends the stop; without TB no byte moves, so no "rx" appears in the log.
    wr(ICR, IUE | MA);
    EXPECT_EQ(log, (std::vector<std::string>{"start", "tx 161", "stop"}));
    EXPECT_EQ(rd(ISR) & (RWM | UB), UB) << "abort leaves read mode; busy until the next write";
}

TEST_F(PxaI2c, DisabledUnitSendsNothing)
{
    Chip c{0x50, &log};
    socI2cDeviceAdd(i2c, Chip::act, &c);
    // Filling the buffer takes ITE away, and nothing is sent to bring it back, which is why ISR
    // reads 0 below.
    wr(IDBR, 0xA0);
    wr(ICR, START | TB | STOP | MA);
    EXPECT_TRUE(log.empty());
    EXPECT_EQ(rd(ISR), 0u);
    // TB clears itself only when a transfer takes place, so here it remains set.
    EXPECT_EQ(rd(ICR), START | TB | STOP | MA) << "stored as written";
}

TEST_F(PxaI2c, DevicesAnswersCombine)
{
    std::vector<std::string> other;
    Chip a{0x50, &log}, b{0x51, &other};
    // The two values share no bits, so data leaking from the chip at 0x50 into the answer would be
    // noticed.
    b.regs[0] = 0xF0;
    a.regs[0] = 0x0F;
    socI2cDeviceAdd(i2c, Chip::act, &a);
    socI2cDeviceAdd(i2c, Chip::act, &b);
    // 0xA3 is address 0x51 with the read bit.
    send(0xA3, START);
    EXPECT_FALSE(rd(ISR) & NAK) << "the device at 0x51 acknowledges";
    EXPECT_EQ(recv(ACKNAK | STOP), 0xF0) << "the one not addressed answers 0";
    EXPECT_EQ(log, other) << "both see every event";
}

TEST_F(PxaI2c, EightDeviceSlots)
{
    Chip c{0x50, &log};
    for (unsigned i = 0; i < 8; i++)
        EXPECT_TRUE(socI2cDeviceAdd(i2c, Chip::act, &c));
    EXPECT_FALSE(socI2cDeviceAdd(i2c, Chip::act, &c));
    send(0xA0, START);
    // The same chip fills all eight slots and is called once per slot: 8 times "start" and "tx
    // 160" make 16 entries.
    EXPECT_EQ(log.size(), 16u);
}

TEST_F(PxaI2c, ProtocolMistakesAreReportedAndGoOn)
{
    Chip c{0x50, &log};
    socI2cDeviceAdd(i2c, Chip::act, &c);
    testing::internal::CaptureStderr();
    wr(ICR, IUE | START | TB);  // address from an empty buffer
    wr(ICR, IUE | TB);           // and a data byte likewise
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "i2c: sending from empty buffer\ni2c: sending from empty buffer\n");
    send(0xA1, START);
    // Lowers START, so the receives that follow are plain data transfers. The first one leaves IRF
    // set on purpose, and the second then finds the buffer full.
    wr(ICR, IUE);
    recv(0);
    testing::internal::CaptureStderr();
    recv(0);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "i2c: recving into full buffer\n");
    // The byte was still clocked from the device despite the message.
    EXPECT_EQ(log.back(), "rx 1");
}

TEST_F(PxaI2c, InterruptEnablesGateTheStatusBits)
{
    // Each enable against the bit it lets through; the bits that only the
    // guest clears are set here by transfers (ITE, IRF) where possible.
    wr(ICR, 0x0100);  // ITE enable, unit off
    EXPECT_TRUE(irq()) << "transmit empty after reset";
    // Loading a byte drops ITE and with it the line, without any acknowledge by the guest.
    wr(IDBR, 0xA0);
    EXPECT_FALSE(irq());
    // Sending the byte empties the buffer again. No device is attached, but ITE is set whether or
    // not the address is acknowledged.
    wr(ICR, 0x0100 | IUE | START | TB);
    EXPECT_TRUE(irq());
    wr(ISR, ITE);
    EXPECT_FALSE(irq());
    wr(IDBR, 0xA1);
    // Switches to the receive enable and lowers START, so the next write is an edge that sends
    // 0xA1 and enters read mode.
    wr(ICR, 0x0200 | IUE);
    wr(ICR, 0x0200 | IUE | START | TB);
    EXPECT_FALSE(irq()) << "ITE set but not enabled";
    // In read mode TB receives instead of sending, which sets IRF.
    wr(ICR, 0x0200 | IUE | TB);
    EXPECT_TRUE(irq()) << "receive full";
    wr(ISR, 0xFFFF);
    EXPECT_FALSE(irq());
    // ITE, IRF and NAK go; RWM and UB describe a transfer that has not been stopped, so writing
    // ones leaves them.
    EXPECT_EQ(rd(ISR), RWM | UB) << "only the sticky bits clear";
}

}  // namespace
