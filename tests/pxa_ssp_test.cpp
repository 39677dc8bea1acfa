// The PXA SSP port: registers, FIFO status, clients and loopback, the
// interrupt and the DMA request lines.
#include "pxa_DMA.h"
#include "pxa_IC.h"
#include "pxa_SSP.h"
#include "pxa_serial_bus.h"

#include <gtest/gtest.h>
#include <vector>

namespace {

constexpr uint32_t BASE = PXA_SSP1_BASE;
constexpr uint32_t SSCR0 = BASE + 0x00;
constexpr uint32_t SSCR1 = BASE + 0x04;
constexpr uint32_t SSSR = BASE + 0x08;
constexpr uint32_t SSDR = BASE + 0x10;

// Bits of SSSR. The 0x24 that several tests expect is TFS | TNF.
constexpr uint32_t TNF = 0x04, RNE = 0x08, BSY = 0x10, TFS = 0x20, RFS = 0x40, ROR = 0x80;
constexpr uint32_t RIE = 0x01, TIE = 0x02, LBM = 0x04;

// The field has four bits, so a full FIFO of 16 words reads as 0, like an empty one; TNF tells the
// two apart.
uint32_t txLevel(uint32_t sr)
{
    return sr >> 8 & 0xF;
}
// The field holds the number of words less one: one word reads as 0 and sixteen as 15. A FIFO
// emptied by reads shows 0xF, yet after reset the field is 0 until the first word has come and
// gone.
uint32_t rxLevel(uint32_t sr)
{
    return sr >> 12 & 0xF;
}
// Places the two thresholds in their SSCR1 fields: thresholds(2, 1) is 0x80 | 0x400 = 0x480.
uint32_t thresholds(unsigned tx, unsigned rx)
{
    return tx << 6 | rx << 10;
}

// A client that records what it got and answers a fixed word.
struct Client {
    uint16_t answer;
    std::vector<std::pair<unsigned, uint16_t>> got;  // (bits, word)
    // Static, so that it can be passed as a plain callback; the Client it works for comes back
    // through ud.
    static uint_fast16_t proc(void* ud, uint_fast8_t nBits, uint_fast16_t sent)
    {
        Client* c = static_cast<Client*>(ud);
        c->got.emplace_back(nBits, uint16_t(sent));
        return c->answer;
    }
};

class PxaSsp : public SerialTest {
protected:
    // The bus is a member of the base class and so exists before this initialiser uses it. Only
    // the receive request number is passed, yet the port drives a transmit request too, as the DMA
    // tests show.
    SocSsp* ssp = socSspInit(bus.mem, bus.ic, bus.dma, BASE, PXA_I_SSP, DMA_CMR_SSP_RX);
    // One step moves at most one word, so n steps are needed to send n queued words.
    void step(unsigned n = 1)
    {
        while (n--)
            socSspPeriodic(ssp);
    }
    bool irq() { return bus.line(PXA_I_SSP); }
};

TEST_F(PxaSsp, ResetStatusAndRegisterMap)
{
    EXPECT_EQ(rd(SSSR), 0x24u) << "not full, and the empty FIFO asks for data";
    EXPECT_EQ(rd(SSCR0), 0u);
    EXPECT_EQ(rd(SSCR1), 0u);
    wr(SSCR0, 0xFFFFFFFF);
    wr(SSCR1, 0x12345678);
    EXPECT_EQ(rd(SSCR0), 0xFFFFFFFFu);
    EXPECT_EQ(rd(SSCR1), 0x12345678u);
    uint32_t v = 0;
    // Gaps between the registers, the last word of the port's 64 KB region and a misaligned
    // address: each is refused for reads and for writes.
    for (uint32_t off : {0x0Cu, 0x14u, 0x28u, 0xFFFCu, 0x02u}) {
        SCOPED_TRACE(off);
        EXPECT_FALSE(bus.access(BASE + off, 4, false, &v));
        EXPECT_FALSE(bus.access(BASE + off, 4, true, &v));
    }
    // Capturing starts after the loop above, so the expected text covers just the two accesses of
    // a wrong size.
    testing::internal::CaptureStderr();
    EXPECT_FALSE(bus.access(SSDR, 2, true, &v));
    EXPECT_FALSE(bus.access(SSSR, 1, false, &v));
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "socSspPrvMemAccessF: Unexpected write of 2 bytes to 0x41000010\n"
              "socSspPrvMemAccessF: Unexpected read of 1 bytes to 0x41000008\n");
}

TEST_F(PxaSsp, OnlyTheOverrunBitIsWritable)
{
    // The overrun bit joins the reset status: 0x24 | 0x80 = 0xA4. The next write has bit 7 clear
    // and the other low bits set; it removes the overrun and changes nothing else.
    wr(SSSR, 0x80);
    EXPECT_EQ(rd(SSSR), 0xA4u);
    wr(SSSR, 0x0000FF7F);
    EXPECT_EQ(rd(SSSR), 0x24u);
}

TEST_F(PxaSsp, WithoutClientsEveryWordComesBackZero)
{
    wr(SSDR, 0x1234);
    wr(SSDR, 0x5678);
    // The transmit level is 2 and the threshold 0, so TFS is off. The receive level is still the 0
    // of reset.
    EXPECT_EQ(rd(SSSR), BSY | TNF | 2u << 8) << "threshold 0 asks only when empty";
    step();
    EXPECT_EQ(txLevel(rd(SSSR)), 1u);
    EXPECT_EQ(rxLevel(rd(SSSR)), 0u) << "one entry reads as level 0";
    EXPECT_TRUE(rd(SSSR) & RNE);
    step();
    EXPECT_EQ(rd(SSDR), 0u);
    EXPECT_EQ(rd(SSDR), 0u);
    EXPECT_EQ(rd(SSSR), BSY | TFS | TNF | 0xFu << 12) << "busy until a step finds nothing to send";
    // The step that sends the last word leaves BSY set. This one finds the transmit FIFO empty and
    // clears it.
    step();
    EXPECT_EQ(rd(SSSR), 0x24u | 0xFu << 12);
}

TEST_F(PxaSsp, LoopbackReturnsTheWordsInOrderOnePerStep)
{
    wr(SSCR1, LBM);
    for (uint32_t w : {0x11u, 0x2222u, 0xFFFFu, 0x12345u})
        wr(SSDR, w);
    // After step i there are i words received, which the level field shows as i - 1.
    for (unsigned i = 1; i <= 4; i++) {
        step();
        EXPECT_EQ(rxLevel(rd(SSSR)), i - 1);
    }
    for (uint32_t w : {0x11u, 0x2222u, 0xFFFFu, 0x2345u})
        EXPECT_EQ(rd(SSDR), w) << "the low 16 bits of each word";
}

// The answers are ORed together: 0x0F00 | 0x00F0 gives the 0x0FF0 that is read back.
TEST_F(PxaSsp, ClientsSeeEveryWordAndTheirAnswersCombine)
{
    Client a{0x0F00, {}}, b{0x00F0, {}};
    ASSERT_TRUE(socSspAddClient(ssp, Client::proc, &a));
    ASSERT_TRUE(socSspAddClient(ssp, Client::proc, &b));
    // The low four bits hold the word length less one: 0xB means 12, the bit count the clients are
    // told.
    wr(SSCR0, 0x0B);  // 12-bit words
    wr(SSDR, 0x0D30);
    step();
    EXPECT_EQ(rd(SSDR), 0x0FF0u);
    using Got = std::vector<std::pair<unsigned, uint16_t>>;
    EXPECT_EQ(a.got, (Got{{12, 0x0D30}}));
    EXPECT_EQ(b.got, (Got{{12, 0x0D30}}));
    wr(SSCR1, LBM);
    wr(SSDR, 0x77);
    step();
    EXPECT_EQ(rd(SSDR), 0x77u) << "in loopback the clients are not asked";
    EXPECT_EQ(a.got.size(), 1u);
}

// The same client may be added more than once. It takes all eight slots here and is then called
// once for each, so a single word is recorded eight times.
TEST_F(PxaSsp, EightClientSlots)
{
    Client c{0, {}};
    for (unsigned i = 0; i < 8; i++)
        EXPECT_TRUE(socSspAddClient(ssp, Client::proc, &c));
    EXPECT_FALSE(socSspAddClient(ssp, Client::proc, &c));
    wr(SSDR, 1);
    step();
    EXPECT_EQ(c.got.size(), 8u);
}

// The two comparisons differ: TFS is set while the transmit level is at or below its threshold,
// RFS while the receive level is above its own. With thresholds 2 and 1, two waiting words ask for
// service but one received word doesn't.
TEST_F(PxaSsp, ThresholdsGovernTheServiceRequests)
{
    wr(SSCR1, thresholds(2, 1));
    EXPECT_EQ(rd(SSSR), 0x24u) << "status waits for the next FIFO event";
    wr(SSDR, 1);
    wr(SSDR, 2);
    EXPECT_TRUE(rd(SSSR) & TFS) << "2 waiting, threshold 2";
    wr(SSDR, 3);
    EXPECT_FALSE(rd(SSSR) & TFS);
    step();
    EXPECT_TRUE(rd(SSSR) & TFS);
    EXPECT_FALSE(rd(SSSR) & RFS) << "1 received, threshold 1";
    step();
    EXPECT_TRUE(rd(SSSR) & RFS);
    rd(SSDR);
    EXPECT_FALSE(rd(SSSR) & RFS);
}

// SSCR1 enables no interrupt here, so the requests follow the FIFO state alone. With both
// thresholds 0, one queued word drops the transmit request, and the step that sends it raises
// both.
TEST_F(PxaSsp, DmaRequestsFollowTheServiceRequests)
{
    EXPECT_TRUE(bus.dmaRequest(DMA_CMR_SSP_TX)) << "the empty transmit FIFO asks from the start";
    EXPECT_FALSE(bus.dmaRequest(DMA_CMR_SSP_RX));
    wr(SSCR1, LBM);
    wr(SSDR, 1);
    EXPECT_FALSE(bus.dmaRequest(DMA_CMR_SSP_TX));
    step();
    EXPECT_TRUE(bus.dmaRequest(DMA_CMR_SSP_TX));
    EXPECT_TRUE(bus.dmaRequest(DMA_CMR_SSP_RX));
    rd(SSDR);
    EXPECT_FALSE(bus.dmaRequest(DMA_CMR_SSP_RX));
}

TEST_F(PxaSsp, EachPortDrivesItsOwnRequestPair)
{
    SocSsp* ssp3 = socSspInit(bus.mem, bus.ic, bus.dma, PXA_SSP3_BASE, PXA_I_SSP3, DMA_CMR_SSP3_RX);
    wr(SSDR, 1);
    EXPECT_TRUE(bus.dmaRequest(DMA_CMR_SSP3_TX));
    EXPECT_FALSE(bus.dmaRequest(DMA_CMR_SSP_TX));
    // The word is queued in the first port, so stepping the other one must neither send it nor
    // raise a receive request.
    socSspPeriodic(ssp3);
    EXPECT_FALSE(bus.dmaRequest(DMA_CMR_SSP3_RX)) << "nothing was sent on SSP3";
    step();
    EXPECT_TRUE(bus.dmaRequest(DMA_CMR_SSP_RX));
    EXPECT_FALSE(bus.dmaRequest(DMA_CMR_SSP3_RX));
}

TEST_F(PxaSsp, InterruptsFollowServiceRequestsAndEnables)
{
    EXPECT_FALSE(irq());
    // TFS is already set from reset, but the line stays low until a FIFO event evaluates the new
    // enable. Then one word is within threshold 1 and raises it, and a second word drops it.
    wr(SSCR1, TIE | thresholds(1, 0));
    EXPECT_FALSE(irq()) << "enables take effect at the next FIFO event";
    wr(SSDR, 1);
    EXPECT_TRUE(irq());
    wr(SSDR, 2);
    EXPECT_FALSE(irq());
    step();
    EXPECT_TRUE(irq());
    // Replaces TIE and sets both thresholds back to 0, so that after the next step the received
    // words alone hold the line up.
    wr(SSCR1, RIE);
    step();
    EXPECT_TRUE(irq()) << "a word received, threshold 0";
    // Both words have been received by now, and with threshold 0 the line falls after the second
    // read.
    rd(SSDR);
    rd(SSDR);
    EXPECT_FALSE(irq());
}

TEST_F(PxaSsp, FifoLimits)
{
    wr(SSCR1, LBM);
    testing::internal::CaptureStderr();
    // The FIFO holds 16 words. The seventeenth, 16, is dropped with a message, and the reads below
    // return 0 to 15.
    for (unsigned i = 0; i < 17; i++)
        wr(SSDR, i);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "SSP TX FIFO OVERFLOW\n");
    EXPECT_EQ(rd(SSSR) & (TNF | TFS), 0u);
    EXPECT_EQ(txLevel(rd(SSSR)), 0u) << "16 entries wrap the 4-bit level";
    step(16);
    EXPECT_EQ(rxLevel(rd(SSSR)), 15u);
    // The receive FIFO is still full when this word is sent, so it is lost and ROR is set, while
    // the sixteen older words stay intact.
    wr(SSDR, 99);
    testing::internal::CaptureStderr();
    step();
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "SSP RX FIFO OVERFLOW\n");
    EXPECT_TRUE(rd(SSSR) & ROR);
    for (unsigned i = 0; i < 16; i++)
        ASSERT_EQ(rd(SSDR), i);
    testing::internal::CaptureStderr();
    // Reading an empty FIFO is still an accepted access: it returns 0 and prints a message.
    EXPECT_EQ(rd(SSDR), 0u);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "SSP RX FIFO UNDERFLOW\n");
}

}  // namespace
