// The OMAP uWire with recording clients on its chip selects: the chip-select
// action and the transfers a control write makes at once or leaves to the
// periodic step, the bit counts, the interrupt pulses, the setup registers
// and the accesses it refuses; and a guest program exchanging a word through
// the real run loop.
#include "machine.h"
#include "omap_IC.h"
#include "omap_harness.h"
#include "omap_uWire.h"
#include "omap_uwire_client.h"

#include <gtest/gtest.h>

namespace {

constexpr uint32_t UW = OMAP_UWIRE_BASE;
constexpr uint32_t TDR = UW + 0x00, CSR = UW + 0x04, SR1 = UW + 0x08, SR2 = UW + 0x0C, SR3 = UW + 0x10,
                   SR4 = UW + 0x14, SR5 = UW + 0x18;
constexpr uint16_t CS_CMD = 1u << 12, START = 1u << 13, BUSY = 1u << 14, RDRB = 1u << 15;
constexpr uint16_t SR5_IT_EN = 1u << 1, SR5_AUTO_TX = 1u << 2;
constexpr uint32_t UWIRE_TX_BIT = 1u << (OMAP_I_uWIRE_TX - 32), UWIRE_RX_BIT = 1u << (OMAP_I_uWIRE_RX - 32);

constexpr uint16_t csr(unsigned nW, unsigned nR, uint16_t bits, unsigned index = 0)
{
    return uint16_t(nR | nW << 5 | index << 10 | bits);
}

class OmapUwire : public testing::Test {
protected:
    OmapRig r;
    UwireTestClient cs0, cs2;
    OmapUwire()
    {
        EXPECT_TRUE(cs0.attach(r.soc->uWire, 0));
        EXPECT_TRUE(cs2.attach(r.soc->uWire, 2));
    }
    uint16_t rd(uint32_t pa) { return uint16_t(r.rd(pa, 2)); }
    void wr(uint32_t pa, uint16_t v) { r.wr(pa, v, 2); }
    void step() { socUwirePeriodic(r.soc->uWire); }
    // Chip select 0 asserted and the unit idle again, no calls left over.
    void assertCs()
    {
        wr(CSR, CS_CMD);
        step();
        ASSERT_EQ(rd(CSR) & BUSY, 0);
        cs0.calls.clear();
    }
};

// The index field names chip select 2, but only chip select 0 ever moves;
// the transfer waits for the next step, and the busy bit for the one after.
TEST_F(OmapUwire, IndexFieldSelectsNothingAndTheTransferFollowsAtTheNextStep)
{
    wr(TDR, 0x5A00);
    wr(CSR, csr(8, 8, CS_CMD | START, 2));
    EXPECT_EQ(cs0.calls, std::vector<UwireCall>{UWIRE_SELECT});
    EXPECT_EQ(rd(CSR), csr(8, 8, BUSY | CS_CMD | START, 2)) << "no transfer in the write";

    cs0.answer = 0x3C;
    step();
    EXPECT_EQ(cs0.calls, (std::vector<UwireCall>{UWIRE_SELECT, {8, 8, 0x5A}}));
    EXPECT_EQ(rd(CSR), csr(8, 8, RDRB | BUSY | CS_CMD, 2)) << "start cleared, still busy";
    step();
    EXPECT_EQ(rd(CSR), csr(8, 8, RDRB | CS_CMD, 2));
    step();
    EXPECT_EQ(cs0.calls.size(), 2u) << "idle steps call nobody";
    EXPECT_TRUE(cs2.calls.empty());
    EXPECT_EQ(rd(TDR), 0x3C);
    EXPECT_EQ(rd(CSR) & RDRB, 0) << "reading the data clears receive-ready";
}

// The top nW bits of the data register go out right-aligned; the client's
// answer is cut to nR bits.
TEST_F(OmapUwire, AssertedChipSelectTransfersDuringTheWrite)
{
    struct Case {
        uint16_t data;
        unsigned nW, nR;
        uint_fast16_t answer;
        unsigned sent;
        uint16_t received;
    };
    const Case cases[] = {
        {0xA500, 8, 12, 0xFFFF, 0xA5, 0x0FFF},
        {0xBEEF, 16, 16, 0x12345, 0xBEEF, 0x2345},
        {0x8000, 1, 0, 0xFFFF, 1, 0},
        {0xFFFF, 0, 5, 0x3F, 0, 0x1F},
        {0xFFFF, 17, 31, 0xFFFF, 0, 0xFFFF},  // more than the register holds: nothing to send
    };
    assertCs();
    for (const Case& c : cases) {
        cs0.calls.clear();
        cs0.answer = c.answer;
        wr(TDR, c.data);
        wr(CSR, csr(c.nW, c.nR, CS_CMD | START));
        EXPECT_EQ(cs0.calls, (std::vector<UwireCall>{{int(c.nW), int(c.nR), c.sent}})) << c.data;
        EXPECT_EQ(rd(CSR), csr(c.nW, c.nR, RDRB | BUSY | CS_CMD)) << c.data;
        EXPECT_EQ(rd(TDR), c.received) << c.data;
        step();
        EXPECT_EQ(rd(CSR), csr(c.nW, c.nR, CS_CMD)) << c.data;
    }
}

TEST_F(OmapUwire, ReleaseCallsTheClientAndStaysBusyUntilTheNextStep)
{
    assertCs();
    wr(CSR, csr(8, 8, START));
    EXPECT_EQ(cs0.calls, std::vector<UwireCall>{UWIRE_RELEASE});
    EXPECT_EQ(rd(CSR) & BUSY, BUSY);
    step();
    EXPECT_EQ(cs0.calls, std::vector<UwireCall>{UWIRE_RELEASE}) << "nobody selected: a transfer reaches no one";
    EXPECT_EQ(rd(CSR) & (BUSY | START | RDRB), BUSY | RDRB);
    EXPECT_EQ(rd(TDR), 0) << "nothing received";
    step();
    EXPECT_EQ(rd(CSR) & BUSY, 0);
}

TEST_F(OmapUwire, InterruptPulsesOnlyForTheDirectionsThatMoveBits)
{
    struct Case {
        unsigned nW, nR;
        uint32_t pulsed;
    };
    const Case cases[] = {{0, 8, UWIRE_RX_BIT}, {8, 0, UWIRE_TX_BIT}, {8, 8, UWIRE_TX_BIT | UWIRE_RX_BIT}, {0, 0, 0}};
    assertCs();
    for (const Case& c : cases) {
        wr(SR5, SR5_IT_EN);
        wr(CSR, csr(c.nW, c.nR, CS_CMD | START));
        EXPECT_EQ(r.itr2(), c.pulsed) << c.nW << "/" << c.nR;
        r.wr(IC2 + IC_ITR, 0);
        wr(SR5, 0);
        wr(CSR, csr(c.nW, c.nR, CS_CMD | START));
        EXPECT_EQ(r.itr2(), 0u) << "disabled";
        step();
    }
}

TEST_F(OmapUwire, SetupRegistersKeepTheirBits)
{
    const std::pair<uint32_t, uint16_t> regs[] = {{SR1, 0x3F}, {SR2, 0x0FC0}, {SR3, 0x7}, {SR4, 0x1}, {SR5, 0xF}};
    for (auto [pa, kept] : regs) {
        EXPECT_EQ(rd(pa), 0) << std::hex << pa;
        wr(pa, 0xFFFF);
        EXPECT_EQ(rd(pa), kept) << std::hex << pa;
    }
}

TEST_F(OmapUwire, OnlyAlignedHalfwordsAreTaken)
{
    const std::pair<uint32_t, uint8_t> bad[] = {{CSR, 4}, {UW + 0x02, 2}, {SR5, 1}};
    for (auto [pa, size] : bad)
        for (bool write : {false, true}) {
            uint32_t v = 0;
            char line[96];
            snprintf(line, sizeof line, "socUwirePrvMemAccessF: Unexpected %s of %u bytes to 0x%08x\n",
                     write ? "write" : "read", size, pa);
            EXPECT_EQ(stderrOf([&] { EXPECT_FALSE(r.tryAccess(pa, size, write, &v)); }), line);
        }
    uint32_t v;
    EXPECT_FALSE(r.tryAccess(UW + 0x1C, 2, false, &v)) << "beyond the block";
}

TEST_F(OmapUwire, OneClientPerChipSelect)
{
    UwireTestClient other;
    EXPECT_FALSE(other.attach(r.soc->uWire, 0));
    EXPECT_TRUE(other.attach(r.soc->uWire, 3));
    EXPECT_FALSE(other.attach(r.soc->uWire, 4)) << "no such chip select";
    wr(CSR, CS_CMD);
    EXPECT_EQ(cs0.calls, std::vector<UwireCall>{UWIRE_SELECT}) << "the first client stays";
    EXPECT_TRUE(other.calls.empty());
}

TEST(OmapUwireDeathTest, AutomaticTransmitWithDataWrittenStops)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    OmapRig r;
    r.wr(TDR, 0x1234, 2);
    socUwirePeriodic(r.soc->uWire);
    r.wr(SR5, SR5_AUTO_TX, 2);
    EXPECT_DEATH(socUwirePeriodic(r.soc->uWire), "^auto-tx TBD\n$");
}

TEST(OmapUwireAutoTx, WithoutDataWrittenNothingHappens)
{
    OmapRig r;
    r.wr(SR5, SR5_AUTO_TX, 2);
    socUwirePeriodic(r.soc->uWire);
    EXPECT_EQ(r.rd(CSR, 2), 0u);
}

// The guest writes the word and asserts the chip select with start; the run
// loop's uWire step of turn 1024 transfers it and pulses the receive
// interrupt through level 2, and the one of turn 2048 clears busy.
TEST(OmapUwireGuest, WordExchangedThroughTheRunLoop)
{
    UwireTestClient client;
    client.answer = 0x0ABC;
    nullBoard.setup = [&](SocPeriphs* sp, Keypad*, VSD*) { ASSERT_TRUE(client.attach(sp->uw, 0)); };
    OmapRig r("omap_uwire");
    nullBoard.setup = nullptr;
    uint32_t lastTurn = 0, transferTurn = 0, irqTurn = 0;
    ASSERT_NE(r.runUntil(4000,
                         [&](uint32_t n) {
                             if (!transferTurn && client.calls.size() > 1)
                                 transferTurn = n;
                             // The start-up passes through every mode to set the stacks.
                             if (!irqTurn && n > 100 && r.soc->cpu->M == ARM_SR_MODE_IRQ)
                                 irqTurn = n;
                             lastTurn = n;
                             return r.mailbox(0) == MAILBOX_DONE;
                         }),
              0u);
    EXPECT_EQ(transferTurn, 1024u);
    EXPECT_EQ(irqTurn, 1025u) << "taken by the instruction of the transfer's turn";
    EXPECT_GT(lastTurn, 2048u);
    EXPECT_EQ(client.calls, (std::vector<UwireCall>{UWIRE_SELECT, {12, 16, 0xA5C}, UWIRE_RELEASE}));
    EXPECT_EQ(r.mailbox(1), uint32_t(OMAP_I_uWIRE_RX - 32)) << "level-2 SIR_IRQ";
    EXPECT_EQ(r.mailbox(2), csr(12, 16, RDRB | BUSY | CS_CMD));
    EXPECT_EQ(r.mailbox(3), 0x0ABCu);
    EXPECT_EQ(r.mailbox(4), csr(12, 16, BUSY | CS_CMD)) << "receive-ready cleared by the read";
    EXPECT_EQ(r.mailbox(5), csr(12, 16, CS_CMD)) << "idle after the next step";
    EXPECT_EQ(r.mailbox(6), uint32_t(BUSY)) << "released";
}

}  // namespace
