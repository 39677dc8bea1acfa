// The PXA UART register file, FIFOs and interrupt identification, with a test
// character source and sink in place of the defaults.
#include "pxa_IC.h"
#include "pxa_UART.h"
#include "pxa_serial_bus.h"

#include <deque>
#include <gtest/gtest.h>
#include <vector>

namespace {

constexpr uint32_t BASE = PXA_FFUART_BASE;
// Offset 0 has three names for one address. A read takes a received character, a write queues one
// to send, and while LCR bit 7 is set both reach the low divisor byte instead.
constexpr uint32_t RBR = BASE + 0x00, THR = RBR, DLL = RBR;
constexpr uint32_t IER = BASE + 0x04, DLH = IER;
constexpr uint32_t IIR = BASE + 0x08, FCR = IIR;
constexpr uint32_t LCR = BASE + 0x0C;
constexpr uint32_t MCR = BASE + 0x10;
constexpr uint32_t LSR = BASE + 0x14;
constexpr uint32_t MSR = BASE + 0x18;
constexpr uint32_t SPR = BASE + 0x1C;
constexpr uint32_t ISR = BASE + 0x20;

constexpr uint32_t LSR_TEMT = 0x40, LSR_TDRQ = 0x20, LSR_DR = 0x01;
constexpr uint32_t MCR_OUT2 = 0x08, MCR_LOOP = 0x10;

// Both callbacks are static and recover the object from the user pointer, so whoever registers
// them must pass a Line as that pointer, as attach() does.
struct Line {
    std::deque<uint16_t> in;  // what the source delivers, one per step
    std::vector<uint16_t> out;
    static uint_fast16_t read(void* ud)
    {
        Line* l = static_cast<Line*>(ud);
        // An empty queue reports no character rather than a zero, so a test can run idle steps
        // simply by queueing fewer characters than it processes.
        if (l->in.empty())
            return UART_CHAR_NONE;
        const uint16_t c = l->in.front();
        l->in.pop_front();
        return c;
    }
    static void write(uint_fast16_t c, void* ud) { static_cast<Line*>(ud)->out.push_back(uint16_t(c)); }
};

class PxaUart : public SerialTest {
protected:
    // The base class is constructed first, so the bus memory and interrupt controller already
    // exist when this initializer uses them.
    SocUart* uart = socUartInit(bus.mem, bus.ic, BASE, PXA_I_FFUART);
    Line host;

    // Tests that skip this call run on the default source and sink, and host then stays untouched.
    void attach() { socUartSetFuncs(uart, Line::read, Line::write, &host); }
    // One step moves at most one character each way, so tests use the step count as their clock.
    void process(unsigned n = 1)
    {
        while (n--)
            socUartProcess(uart);
    }
    bool irq() { return bus.line(PXA_I_FFUART); }
};

TEST_F(PxaUart, ResetValuesAndUnusedIndices)
{
    const struct {
        uint32_t pa, v;
    } table[] = {
        {RBR, 0}, {IER, 0x60}, {IIR, 0x01}, {LCR, 0}, {MCR, 0}, {LSR, 0x60},
        {MSR, 0x10}, {SPR, 0}, {ISR, 0}, {BASE + 0x24, 0}, {BASE + 0xFFFC, 0},
    };
    for (const auto& r : table) {
        SCOPED_TRACE(testing::Message() << std::hex << r.pa);
        EXPECT_EQ(rd(r.pa), r.v);
        // The filler differs from every expected value, so a byte read that left the buffer alone
        // would fail the comparison.
        uint8_t b = 0xAA;
        ASSERT_TRUE(bus.access(r.pa, 1, false, &b));
        EXPECT_EQ(b, r.v) << "byte reads see the same register";
    }
    wr(BASE + 0x24, 0xFF);
    wr(LSR, 0);
    wr(MSR, 0);
    EXPECT_EQ(rd(BASE + 0x24), 0u);
    EXPECT_EQ(rd(LSR), 0x60u) << "LSR ignores writes";
    EXPECT_EQ(rd(MSR), 0x10u) << "MSR ignores writes";
}

TEST_F(PxaUart, StoredRegistersKeepTheLowByteOfAWordWrite)
{
    for (uint32_t pa : {LCR, MCR, SPR}) {
        // The narrower LCR mask turns 0xA5 into 0x25, keeping bits 6 and 7 clear: bit 6 would
        // start a break and bit 7 would switch offsets 0 and 4 to the divisor latch.
        wr(pa, 0x1234A5 & (pa == LCR ? 0x3F : 0xFF));
        EXPECT_EQ(rd(pa), pa == LCR ? 0x25u : 0xA5u);
    }
    // 0x1234 & 0xFC is 0x34, whose two low bits are clear, so no IrDA message is printed.
    wr(ISR, 0x1234 & 0xFC);
    EXPECT_EQ(rd(ISR), 0x34u);
}

TEST_F(PxaUart, DivisorLatchSharesTheFirstTwoIndices)
{
    wr(LCR, 0x83);
    wr(DLL, 0x18);
    wr(DLH, 0x01);
    EXPECT_EQ(rd(DLL), 0x18u);
    EXPECT_EQ(rd(DLH), 0x01u);
    EXPECT_EQ(rd(LSR), 0x60u) << "a divisor write sends nothing";
    // Clearing bit 7 brings back IER and RBR, which must still hold their reset values: the
    // divisor bytes were stored separately.
    wr(LCR, 0x03);
    EXPECT_EQ(rd(IER), 0x60u);
    EXPECT_EQ(rd(RBR), 0u);
    EXPECT_EQ(rd(LSR), 0x60u);
}

TEST_F(PxaUart, WrongSizeIsReportedAndCompletesWithoutEffect)
{
    uint16_t v = 0x41;
    testing::internal::CaptureStderr();
    EXPECT_TRUE(bus.access(THR, 2, true, &v));
    // A nonzero start value shows that the wrongly sized read really overwrites the buffer with 0.
    v = 0xBEEF;
    EXPECT_TRUE(bus.access(LSR, 2, false, &v));
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "socUartPrvMemAccessF: Unexpected write of 2 bytes to 0x40100000\n"
              "socUartPrvMemAccessF: Unexpected read of 2 bytes to 0x40100014\n");
    EXPECT_EQ(v, 0u);
    EXPECT_EQ(rd(LSR), 0x60u) << "the half-word write sent nothing";
}

TEST_F(PxaUart, FifosOffShiftRegisterThenHoldingRegister)
{
    attach();
    // The first character passes straight to the shift register, so TDRQ stays set and only TEMT
    // drops. The second fills the holding register and clears TDRQ too.
    wr(THR, 'a');
    EXPECT_EQ(rd(LSR), 0x20u);
    wr(THR, 'b');
    EXPECT_EQ(rd(LSR), 0x00u);
    wr(THR, 'c');  // no room: lost
    process();
    EXPECT_EQ(rd(LSR), 0x20u);
    process();
    EXPECT_EQ(rd(LSR), 0x60u);
    process(3);
    EXPECT_EQ(host.out, (std::vector<uint16_t>{'a', 'b'}));
}

TEST_F(PxaUart, FifoTransmitDrainsAndRequestsBelowHalf)
{
    attach();
    wr(FCR, 0x07);
    EXPECT_EQ(rd(IIR), 0xC1u);
    std::vector<uint16_t> sent;
    for (unsigned i = 0; i < 40; i++) {
        wr(THR, 'A' + i);
        sent.push_back(uint16_t('A' + i));
    }
    // One character sits in the shift register, 39 in the FIFO.
    EXPECT_EQ(rd(LSR) & (LSR_TDRQ | LSR_TEMT), 0u);
    unsigned steps = 0;
    // Each step sends one character and refills the shift register from the FIFO, so 39 waiting
    // become 32 after seven steps.
    while (!(rd(LSR) & LSR_TDRQ)) {
        process();
        steps++;
    }
    EXPECT_EQ(steps, 7u) << "TDRQ returns once at most 32 wait";
    process(40);
    EXPECT_EQ(host.out, sent);
    EXPECT_EQ(rd(LSR), 0x60u);
}

TEST_F(PxaUart, FcrResetBitsActOnlyWhenTheFifosTurnOn)
{
    attach();
    wr(FCR, 0x01);
    for (char c : {'x', 'y', 'z'})
        wr(THR, uint32_t(c));
    wr(FCR, 0xC7);  // already on: only the stored value changes
    EXPECT_EQ(rd(IIR), 0xC1u);
    process(4);
    EXPECT_EQ(host.out, (std::vector<uint16_t>{'x', 'y', 'z'}));

    // One character is in the shift register and one in the FIFO. Turning the FIFOs off discards
    // both, so the output stays at three.
    wr(THR, 'q');
    wr(THR, 'r');
    wr(FCR, 0x00);  // off: both FIFOs flushed
    EXPECT_EQ(rd(IIR), 0x01u);
    EXPECT_EQ(rd(LSR), 0x60u);
    process(3);
    EXPECT_EQ(host.out.size(), 3u);
}

TEST_F(PxaUart, BreakEndIsSentAsACharacter)
{
    attach();
    wr(LCR, 0x40);
    EXPECT_EQ(rd(LSR), 0x60u) << "starting a break sends nothing";
    // The falling edge of LCR bit 6 queues the break, which then leaves through the transmitter
    // like any other character.
    wr(LCR, 0x00);
    process();
    EXPECT_EQ(host.out, (std::vector<uint16_t>{uint16_t(UART_CHAR_BREAK)}));
}

TEST_F(PxaUart, DefaultSourceAndSinkTransmitIntoNothing)
{
    wr(THR, 'a');
    process();
    EXPECT_EQ(rd(LSR), 0x60u);
    process(10);
    EXPECT_EQ(rd(LSR), 0x60u) << "nothing is ever received";
    EXPECT_EQ(rd(RBR), 0u);
}

TEST_F(PxaUart, TransmitInterruptFollowsOut2AndLoop)
{
    // 0x62 is the reset value 0x60 plus bit 1, the transmit request enable. IIR reports the
    // request even while the line is held low.
    wr(IER, 0x62);
    EXPECT_EQ(rd(IIR), 0x02u);
    EXPECT_FALSE(irq()) << "OUT2 gates the line";
    wr(MCR, MCR_OUT2);
    EXPECT_TRUE(irq());
    wr(MCR, MCR_OUT2 | MCR_LOOP);
    EXPECT_FALSE(irq());
    wr(MCR, MCR_OUT2);
    wr(THR, 'a');
    wr(THR, 'b');
    EXPECT_EQ(rd(IIR), 0x01u);
    EXPECT_FALSE(irq()) << "holding register full";
    // This step moves the second character into the shift register, which empties the holding
    // register and raises the request again.
    process();
    EXPECT_TRUE(irq());
}

TEST_F(PxaUart, EnablingTheUnitResetsLineAndModemStatus)
{
    wr(IER, 0x00);
    wr(THR, 'a');
    EXPECT_EQ(rd(LSR), 0x20u);
    // Setting bit 6 after it was clear resets the transmitter state, so LSR goes from 0x20 back to
    // 0x60 with no step run.
    wr(IER, 0x40);
    EXPECT_EQ(rd(LSR), 0x60u);
    EXPECT_EQ(rd(MSR), 0x10u);
}

TEST_F(PxaUart, IrdaSelectionIsReported)
{
    testing::internal::CaptureStderr();
    wr(ISR, 0x01);
    // Bits 0 and 1 each cause a message but bit 2 does not, hence two lines for three writes.
    wr(ISR, 0x04);
    wr(ISR, 0x02);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "UART: IrDA mode set on UART\nUART: IrDA mode set on UART\n");
    EXPECT_EQ(rd(ISR), 0x02u);
}

TEST_F(PxaUart, DmaModeStops)
{
    // 0xE0 is the reset value plus bit 7, the bit that requests DMA.
    EXPECT_DEATH(wr(IER, 0xE0), "pxaUART: DMA mode cannot be enabled");
}

// One received sequence per row: the FIFO setting, the enables, the
// characters the source delivers (one per step), how many steps run, and the
// identification and line status the guest then reads.
struct RecvCase {
    const char* name;
    uint8_t fcr, ier;
    // The low byte is the character; error flags are ORed in above it.
    std::vector<uint16_t> chars;
    unsigned steps;
    // With the FIFOs on, IIR carries 0xC0 on top of the cause. LSR starts from 0x60 for the idle
    // transmitter: 0x65 adds data ready (0x01) and a parity error (0x04).
    uint8_t iir, lsr;
    bool irq;
};

class PxaUartRecv : public PxaUart, public testing::WithParamInterface<RecvCase> {};

constexpr uint16_t PAR = uint16_t(UART_CHAR_PAR_ERR), FRM = uint16_t(UART_CHAR_FRAME_ERR),
                   BRK = uint16_t(UART_CHAR_BREAK);

// FCR 0x41 sets a trigger of eight characters and 0x01 a trigger of one. Below the trigger, a
// timeout needs four steps without a new character: two characters time out at step 6 but not at
// step 5. In FIFO mode LSR bit 7 reports an error anywhere in the queue, while the parity, framing
// and break bits describe only the head.
const RecvCase RECV_CASES[] = {
    {"OffDataAvailable", 0x00, 0x61, {'a'}, 1, 0x04, 0x61, true},
    {"OffDataNotEnabled", 0x00, 0x60, {'a'}, 1, 0x01, 0x61, false},
    {"OffParityError", 0x00, 0x65, {PAR | 'a'}, 1, 0x06, 0x65, true},
    {"OffErrorWithoutRlseIsData", 0x00, 0x61, {FRM | 'a'}, 1, 0x04, 0x69, true},
    {"OffOverrun", 0x00, 0x61, {'a', 'b'}, 2, 0x04, 0x63, true},
    {"OffDataOutranksTransmit", 0x00, 0x63, {'a'}, 1, 0x04, 0x61, true},
    {"OnBelowTrigger", 0x41, 0x61, {'a', 'b', 'c'}, 3, 0xC1, 0x61, false},
    {"OnAtTrigger", 0x41, 0x61, {'1', '2', '3', '4', '5', '6', '7', '8'}, 8, 0xC4, 0x61, true},
    {"OnTriggerOne", 0x01, 0x61, {'a'}, 1, 0xC4, 0x61, true},
    {"OnTimeout", 0x41, 0x61, {'a', 'b'}, 6, 0xCC, 0x61, true},
    {"OnNoTimeoutYet", 0x41, 0x61, {'a', 'b'}, 5, 0xC1, 0x61, false},
    {"OnTimeoutKeepsDataId", 0x01, 0x61, {'a'}, 5, 0xC4, 0x61, true},
    {"OnErrorBehindHead", 0x41, 0x65, {'a', BRK}, 2, 0xC6, 0xE1, true},
    {"OnErrorAtHead", 0x01, 0x65, {BRK | PAR}, 1, 0xC6, 0xF5, true},
    {"OnErrorNoRlse", 0x41, 0x61, {PAR | 'a'}, 1, 0xC1, 0x65, false},
    {"OnTransmitRequest", 0x41, 0x62, {'a'}, 1, 0xC2, 0x61, true},
};

TEST_P(PxaUartRecv, IdentifiesAndDescribesTheHead)
{
    const RecvCase& c = GetParam();
    attach();
    wr(MCR, MCR_OUT2);
    // The FIFO mode is set before any character arrives, because switching it flushes what is
    // queued.
    wr(FCR, c.fcr);
    wr(IER, c.ier);
    host.in.assign(c.chars.begin(), c.chars.end());
    process(c.steps);
    EXPECT_EQ(rd(IIR), c.iir);
    EXPECT_EQ(rd(LSR), c.lsr);
    // The line is sampled last, so it must still be up after both status reads.
    EXPECT_EQ(irq(), c.irq);
}

// The row name becomes part of the test name, so googletest needs it unique and free of spaces or
// punctuation.
INSTANTIATE_TEST_SUITE_P(Table, PxaUartRecv, testing::ValuesIn(RECV_CASES),
                         [](const testing::TestParamInfo<RecvCase>& i) { return i.param.name; });

TEST_F(PxaUart, FifoReceiveReadsInOrderAndClearsStatus)
{
    attach();
    wr(MCR, MCR_OUT2);
    wr(FCR, 0x01);
    wr(IER, 0x67);
    host.in = {'h', PAR | 'i', '!'};
    process(3);
    EXPECT_EQ(rd(LSR), 0xE1u) << "FIFOE: an error waits in the FIFO";
    EXPECT_EQ(rd(RBR), 'h');
    EXPECT_EQ(rd(LSR), 0xE5u) << "the parity error is now at the head";
    // The receive error outranks waiting data. Reading the bad character removes it, and IIR falls
    // back to data available because the trigger is one.
    EXPECT_EQ(rd(IIR), 0xC6u);
    EXPECT_EQ(rd(RBR), 'i');
    EXPECT_EQ(rd(IIR), 0xC4u);
    EXPECT_EQ(rd(LSR), 0x61u);
    EXPECT_EQ(rd(RBR), '!');
    EXPECT_EQ(rd(LSR), 0x60u);
    EXPECT_EQ(rd(IIR), 0xC2u) << "only the transmit request is left";
    EXPECT_EQ(rd(RBR), 0u) << "nothing waiting";
}

TEST_F(PxaUart, FullReceiveFifoOverrunsAndKeepsItsEntries)
{
    attach();
    wr(FCR, 0x01);
    for (unsigned i = 0; i < 65; i++)
        host.in.push_back(uint16_t(i));
    process(65);
    // The FIFO holds 64, so the 65th character is lost and sets the overrun bit beside data ready.
    // The reads below must return 0 to 63 in order.
    EXPECT_EQ(rd(LSR) & 0x03, 0x03u);
    for (unsigned i = 0; i < 64; i++)
        ASSERT_EQ(rd(RBR), i);
    EXPECT_EQ(rd(LSR) & LSR_DR, 0u);
}

TEST_F(PxaUart, FifosOffReadClearsDataReadyAndKeepsTheFirstOnOverrun)
{
    attach();
    host.in = {'a', 'b'};
    process(2);
    EXPECT_EQ(rd(RBR), 'a');
    // 0x62 is the idle transmitter plus overrun: reading RBR cleared data ready but left the
    // overrun bit set.
    EXPECT_EQ(rd(LSR), 0x62u);
    EXPECT_EQ(rd(RBR), 0u);
}

}  // namespace
