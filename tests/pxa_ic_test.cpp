// The PXA interrupt controller between the units' lines and the CPU's inputs.
#include "CPU.h"
#include "pxa_IC.h"
#include "pxa_harness.h"

#include <gtest/gtest.h>
#include <iterator>
#include <vector>

namespace {

constexpr uint32_t ICIP = PXA_IC_BASE + 0x00;
constexpr uint32_t ICMR = PXA_IC_BASE + 0x04;
constexpr uint32_t ICLR = PXA_IC_BASE + 0x08;
constexpr uint32_t ICFP = PXA_IC_BASE + 0x0C;
constexpr uint32_t ICPR = PXA_IC_BASE + 0x10;
constexpr uint32_t ICCR = PXA_IC_BASE + 0x14;
constexpr uint32_t ICHP = PXA_IC_BASE + 0x18;
// One word per entry: IPR0 to IPR31 run up to offset 0x98, just before the second bank. IPR32 to
// IPR39 continue at 0xB0, so the entries are not one contiguous array.
constexpr uint32_t IPR0 = PXA_IC_BASE + 0x1C;
constexpr uint32_t ICIP2 = PXA_IC_BASE + 0x9C;
constexpr uint32_t ICMR2 = PXA_IC_BASE + 0xA0;
constexpr uint32_t ICLR2 = PXA_IC_BASE + 0xA4;
constexpr uint32_t ICFP2 = PXA_IC_BASE + 0xA8;
constexpr uint32_t ICPR2 = PXA_IC_BASE + 0xAC;
constexpr uint32_t IPR32 = PXA_IC_BASE + 0xB0;
constexpr uint32_t IPR39 = PXA_IC_BASE + 0xCC;

class PxaIc : public testing::Test {
protected:
    // Revision 2, as the second bank and ICHP are refused on the others. No guest runs: the tests
    // drive the lines themselves and look at the result at once.
    SoC* soc = pxaBoot(2);
    void line(uint8_t n, bool raise) { socIcInt(soc->ic, n, raise); }
    uint32_t rd(uint32_t pa) { return pxaRead(soc, pa); }
    void wr(uint32_t pa, uint32_t v) { pxaWrite(soc, pa, v); }
    // The CPU counts raises and lowers of each input instead of holding a flag. The controller
    // must therefore pass on transitions only, and 0 or 1 is the expected value whatever the
    // number of pending sources.
    int irqs() const { return soc->cpu->waitingIrqs; }
    int fiqs() const { return soc->cpu->waitingFiqs; }
};

TEST_F(PxaIc, MaskHoldsRaisedLinesBackUntilUnmasked)
{
    line(PXA_I_FFUART, true);
    EXPECT_EQ(rd(ICPR), 1u << PXA_I_FFUART);
    EXPECT_EQ(rd(ICIP), 0u);
    EXPECT_EQ(irqs(), 0);

    // The line was raised earlier; unmasking alone must deliver it, without a new edge from the
    // unit.
    wr(ICMR, 1u << PXA_I_FFUART);
    EXPECT_EQ(rd(ICIP), 1u << PXA_I_FFUART);
    EXPECT_EQ(irqs(), 1);
    EXPECT_EQ(fiqs(), 0);

    wr(ICMR, 0);
    EXPECT_EQ(irqs(), 0);
    EXPECT_EQ(rd(ICPR), 1u << PXA_I_FFUART) << "masking does not clear the line";
    line(PXA_I_FFUART, false);
    EXPECT_EQ(rd(ICPR), 0u);
}

TEST_F(PxaIc, CpuSeesOneRaiseAndOneLowerPerTransition)
{
    wr(ICMR, 1u << PXA_I_FFUART | 1u << PXA_I_STUART);
    line(PXA_I_FFUART, true);
    // A repeated raise of the same source must not count twice, or the input would still be up
    // after the single lower that follows.
    line(PXA_I_FFUART, true);
    line(PXA_I_STUART, true);
    EXPECT_EQ(irqs(), 1) << "a second source keeps the same input up";
    line(PXA_I_FFUART, false);
    EXPECT_EQ(irqs(), 1);
    line(PXA_I_STUART, false);
    // A surplus lower must not push the count below zero.
    line(PXA_I_STUART, false);
    EXPECT_EQ(irqs(), 0);
}

TEST_F(PxaIc, LevelRegisterSteersBetweenIrqAndFiq)
{
    wr(ICMR, 1u << PXA_I_TIMR0);
    line(PXA_I_TIMR0, true);
    EXPECT_EQ(irqs(), 1);
    // Rerouting a pending source has to lower the old input and raise the new one in the same
    // write. Doing only half would leave the IRQ input stuck or lose the FIQ.
    wr(ICLR, 1u << PXA_I_TIMR0);
    EXPECT_EQ(irqs(), 0);
    EXPECT_EQ(fiqs(), 1);
    EXPECT_EQ(rd(ICFP), 1u << PXA_I_TIMR0);
    EXPECT_EQ(rd(ICIP), 0u);
    wr(ICLR, 0);
    EXPECT_EQ(irqs(), 1);
    EXPECT_EQ(fiqs(), 0);
}

TEST_F(PxaIc, SecondBankCarriesSources32To63)
{
    line(PXA_I_CIF, true);
    // Source n of this bank is bit n - 32: PXA_I_CIF is 33, hence bit 1 and the value 2.
    EXPECT_EQ(rd(ICPR2), 2u);
    EXPECT_EQ(rd(ICPR), 0u);
    wr(ICMR2, 2);
    EXPECT_EQ(rd(ICIP2), 2u);
    EXPECT_EQ(irqs(), 1);
    wr(ICLR2, 2);
    EXPECT_EQ(rd(ICFP2), 2u);
    EXPECT_EQ(fiqs(), 1);
    EXPECT_EQ(irqs(), 0);
    // Source 63 is bit 31. It is not enabled in ICMR2, but the pending register shows masked lines
    // too.
    line(63, true);
    EXPECT_EQ(rd(ICPR2), 0x80000002u);
}

TEST_F(PxaIc, ControlKeepsOnlyItsLowBit)
{
    wr(ICCR, 0xFFFFFFFF);
    EXPECT_EQ(rd(ICCR), 1u);
}

TEST_F(PxaIc, PriorityEntriesReadBackValidBitAndSource)
{
    // Bit 31 is the valid bit and the low six bits name the source (0 to 63); the bits between
    // them read back as 0.
    wr(IPR0, 0x8000FFFF);
    EXPECT_EQ(rd(IPR0), 0x8000003Fu);
    wr(IPR39, 0x16);
    EXPECT_EQ(rd(IPR39), 0x16u);
}

TEST_F(PxaIc, HighestPriorityNamesTheFirstPendingSourceOfEachKind)
{
    struct Case {
        const char* what;
        std::vector<std::pair<uint32_t, uint32_t>> writes;  // register, value
        std::vector<uint8_t> lines;
        // The upper half describes the IRQ, the lower half the FIQ. Each has its valid bit at the
        // top and the source number below; 0x001F stands for none. 0x8016001F is source 0x16,
        // FFUART, as IRQ with no FIQ.
        uint32_t ichp;
    };
    const uint32_t ffuart = 1u << PXA_I_FFUART, timr0 = 1u << PXA_I_TIMR0;
    // Entries are searched from IPR0 upwards, and one counts only if it is valid and its source is
    // pending and unmasked. In the entry order case source 0x1A is named although 0x16 has the
    // lower number, because IPR0 holds 0x1A.
    const Case cases[] = {
        {"no valid entry", {{ICMR, ffuart}}, {PXA_I_FFUART}, 0x001F001F},
        {"FFUART as IRQ", {{ICMR, ffuart}, {IPR0, 0x80000016}}, {PXA_I_FFUART}, 0x8016001F},
        {"FFUART as FIQ", {{ICMR, ffuart}, {ICLR, ffuart}, {IPR0, 0x80000016}}, {PXA_I_FFUART}, 0x001F8016},
        {"entry order, not source order",
         {{ICMR, ffuart | timr0}, {IPR0, 0x8000001A}, {IPR0 + 4, 0x80000016}},
         {PXA_I_FFUART, PXA_I_TIMR0},
         0x801A001F},
        {"one of each kind",
         {{ICMR, ffuart | timr0}, {ICLR, timr0}, {IPR0, 0x8000001A}, {IPR0 + 4, 0x80000016}},
         {PXA_I_FFUART, PXA_I_TIMR0},
         0x8016801A},
        {"entry without its valid bit", {{ICMR, ffuart}, {IPR0, 0x16}}, {PXA_I_FFUART}, 0x001F001F},
        {"masked source", {{IPR0, 0x80000016}}, {PXA_I_FFUART}, 0x001F001F},
        {"second bank from the last entry", {{ICMR2, 2}, {IPR39, 0x80000021}}, {PXA_I_CIF}, 0x8021001F},
    };
    for (const Case& c : cases) {
        // A fresh SoC for each case, so masks, priorities and raised lines do not carry over.
        SoC* s = pxaBoot(2);
        for (auto [reg, v] : c.writes)
            pxaWrite(s, reg, v);
        for (uint8_t n : c.lines)
            socIcInt(s->ic, n, true);
        EXPECT_EQ(pxaRead(s, ICHP), c.ichp) << c.what;
    }
}

TEST(PxaIcRevisions, SecondBankAndIchpExistOnlyOnThePxa27x)
{
    // The first-bank registers and the priority entries are left out, since those are not tied to
    // one revision.
    const uint32_t gen2Only[] = {ICHP, ICIP2, ICMR2, ICLR2, ICFP2, ICPR2};
    for (uint8_t rev : {0, 1, 2}) {
        SoC* soc = pxaBoot(rev);
        for (uint32_t pa : gen2Only) {
            uint32_t v = 0;
            // The same list checks both directions: the access must succeed on revision 2 and be
            // refused on 0 and 1.
            EXPECT_EQ(pxaTryAccess(soc, pa, 4, false, &v), rev == 2) << "rev " << int(rev) << " read " << std::hex << pa;
            EXPECT_EQ(pxaTryAccess(soc, pa, 4, true, &v), rev == 2) << "rev " << int(rev) << " write " << std::hex << pa;
        }
        pxaWrite(soc, IPR32, 0x80000005);
        EXPECT_EQ(pxaRead(soc, IPR32), 0x80000005u) << "rev " << int(rev);
        uint32_t v = 0;
        // The word after the last priority entry is refused on each revision, including the one
        // with the second bank.
        EXPECT_FALSE(pxaTryAccess(soc, IPR39 + 4, 4, false, &v)) << "rev " << int(rev);
    }
}

TEST_F(PxaIc, WrongSizeIsRefusedWithItsLine)
{
    // Sized to the two-byte access under test.
    uint16_t v = 0;
    testing::internal::CaptureStderr();
    EXPECT_FALSE(pxaTryAccess(soc, ICMR, 2, false, &v));
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "socIcPrvMemAccessF: Unexpected read of 2 bytes to 0x40d00004\n");
}

// Coprocessor 6 on the PXA27x, run by a guest with timer 1 pending.
TEST(PxaIcCoprocessor, GuestReachesTheRegistersThroughCp6)
{
    SoC* soc = pxaBoot(2, "pxa_cp6");
    // Stops here if the guest never finishes, since the mailbox words would then mean nothing.
    ASSERT_NE(pxaRunGuest(soc, 10000), 0u);
    const uint32_t timr1 = 1u << PXA_I_TIMR1;
    // In the order the guest stores its results, starting at mailbox word 1 because word 0 is the
    // done marker. In the ICHP value 0x1B is source 27, timer 1, in the FIQ half. The second-bank
    // status words are 0 because no source there is raised, though ICMR2 is set.
    const uint32_t expected[] = {
        timr1,       // ICPR
        0,           // ICIP while masked
        timr1,       // ICIP after the ICMR write
        timr1,       // ICMR over the bus
        0,           // ICIP once steered to FIQ
        timr1,       // ICFP
        timr1,       // ICLR
        0x001F801B,  // ICHP: timer 1 as the first FIQ
        2,           // ICMR2
        4,           // ICLR2
        2,           // ICMR2 over the bus
        0, 0, 0,     // ICIP2, ICFP2, ICPR2
        5,           // refused forms
    };
    for (unsigned i = 0; i < std::size(expected); i++)
        EXPECT_EQ(pxaMailbox(soc, 1 + i), expected[i]) << "mailbox word " << 1 + i;
    // The count reflects the controller's output, not whether the CPU has taken the exception.
    EXPECT_EQ(soc->cpu->waitingFiqs, 1) << "the FIQ input is up while the guest masks it";
}

}  // namespace
