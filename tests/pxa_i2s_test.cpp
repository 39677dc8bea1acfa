// The PXA I2S controller: registers, samples through the FIFOs, the periodic
// loopback, its status, interrupt and DMA request lines.
#include "pxa_I2S.h"
#include "pxa_DMA.h"
#include "pxa_IC.h"
#include "pxa_serial_bus.h"

#include <gtest/gtest.h>

namespace {

constexpr uint32_t SACR0 = PXA_I2S_BASE + 0x00;
constexpr uint32_t SACR1 = PXA_I2S_BASE + 0x04;
constexpr uint32_t SASR0 = PXA_I2S_BASE + 0x0C;
constexpr uint32_t SAIMR = PXA_I2S_BASE + 0x14;
constexpr uint32_t SAICR = PXA_I2S_BASE + 0x18;
constexpr uint32_t SADIV = PXA_I2S_BASE + 0x60;
constexpr uint32_t SADR = PXA_I2S_BASE + 0x80;

// SASR0 bits. SAIMR and SAICR use the same positions, so TUR also serves to clear the underrun,
// and 0x08, 0x10, 0x20 and 0x40 in SAIMR enable TFS, RFS, TUR and ROR.
constexpr uint32_t TNF = 0x01, RNE = 0x02, TFS = 0x08, RFS = 0x10, TUR = 0x20, ROR = 0x40;

class PxaI2s : public SerialTest {
protected:
    SocI2s* i2s = socI2sInit(bus.mem, bus.ic, bus.dma);
    // Each step moves at most one sample: out of the transmit FIFO and into the receive FIFO, as
    // far as SACR1 lets both sides run.
    void step(unsigned n = 1)
    {
        while (n--)
            socI2sPeriodic(i2s);
    }
    bool irq() { return bus.line(PXA_I_I2S); }
    // The field has four bits while the FIFO holds 16 samples, so this helper cannot report a full
    // FIFO as 16. Use it below that level only.
    unsigned rxLevel() { return rd(SASR0) >> 12 & 0xF; }
};

TEST_F(PxaI2s, ResetValuesMasksAndRefusedAccesses)
{
    EXPECT_EQ(rd(SACR0), 0x7700u);
    EXPECT_EQ(rd(SACR1), 0u);
    EXPECT_EQ(rd(SASR0), 0x0001u);
    EXPECT_EQ(rd(SAIMR), 0u);
    EXPECT_EQ(rd(SADIV), 0x1Au);
    const struct {
        uint32_t pa, mask;
    } masks[] = {{SACR0, 0xFF3D}, {SACR1, 0x39}, {SAIMR, 0x78}, {SADIV, 0x7F}};
    // Writing all ones and reading back shows exactly which bits each register stores.
    for (const auto& m : masks) {
        wr(m.pa, 0xFFFFFFFF);
        EXPECT_EQ(rd(m.pa), m.mask) << std::hex << m.pa;
    }
    uint32_t v = 0;
    EXPECT_FALSE(bus.access(SASR0, 4, true, &v)) << "status is read-only";
    EXPECT_FALSE(bus.access(SAICR, 4, false, &v)) << "clear register is write-only";
    // Gaps between the registers, the word after SADR and the far end of the range; both
    // directions must be refused.
    for (uint32_t off : {0x08u, 0x10u, 0x1Cu, 0x5Cu, 0x84u, 0xFFFCu}) {
        EXPECT_FALSE(bus.access(PXA_I2S_BASE + off, 4, false, &v)) << off;
        EXPECT_FALSE(bus.access(PXA_I2S_BASE + off, 4, true, &v)) << off;
    }
    testing::internal::CaptureStderr();
    EXPECT_FALSE(bus.access(SADR, 2, true, &v));
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "socI2sPrvMemAccessF: Unexpected write of 2 bytes to 0x40400080\n");
}

TEST_F(PxaI2s, FirstStepWithNothingQueuedRecordsSilence)
{
    wr(SAIMR, 0x08);
    EXPECT_FALSE(irq()) << "SAIMR acts at the next FIFO event";
    step();
    // Receive level 1 in bits 12 to 15, plus TUR (0x20), TFS (0x08), RNE (0x02) and TNF (0x01).
    // RFS is absent because one sample is below the reset threshold.
    EXPECT_EQ(rd(SASR0), 0x102Bu);
    EXPECT_TRUE(irq());
    // Takes the only recorded sample, so RNE and the level are gone from the status checked next.
    EXPECT_EQ(rd(SADR), 0u);
    wr(SAICR, TUR);
    EXPECT_EQ(rd(SASR0), TNF | TFS);
}

TEST_F(PxaI2s, SamplesPlayBackBehindWhatWasRecorded)
{
    step(2);  // two zero samples recorded first
    // The two steps on an empty transmit FIFO set TUR. It has to be cleared here, or the check
    // that playback never ran dry would fail.
    wr(SAICR, TUR);
    for (uint32_t s : {0x11111111u, 0x80007FFFu, 3u, 0xFFFFFFFFu})
        wr(SADR, s);
    // Bits 8 to 11 hold the transmit level.
    EXPECT_EQ(rd(SASR0) >> 8 & 0xF, 4u);
    step(4);
    EXPECT_FALSE(rd(SASR0) & TUR) << "the transmit FIFO never ran dry";
    // Two zeros plus four played samples. They come out in that order, the zeros first.
    EXPECT_EQ(rxLevel(), 6u);
    for (uint32_t s : {0u, 0u, 0x11111111u, 0x80007FFFu, 3u, 0xFFFFFFFFu})
        EXPECT_EQ(rd(SADR), s);
    EXPECT_EQ(rd(SASR0) & (RNE | RFS), 0u);
}

TEST_F(PxaI2s, PlaybackAndRecordingSwitches)
{
    wr(SADR, 0x1234);
    // With playback off the transmit FIFO is not consulted, so TUR stays clear even though silence
    // is recorded.
    wr(SACR1, 0x10);  // playback off: silence recorded, the sample stays
    step(2);
    EXPECT_EQ(rxLevel(), 2u);
    EXPECT_EQ(rd(SASR0) >> 8 & 0xF, 1u);
    EXPECT_FALSE(rd(SASR0) & TUR);
    // Removes one of the two zeros, leaving the level of 1 that both later checks expect.
    EXPECT_EQ(rd(SADR), 0u);
    wr(SACR1, 0x18);  // neither: nothing moves
    step(3);
    EXPECT_EQ(rxLevel(), 1u);
    EXPECT_EQ(rd(SASR0) >> 8 & 0xF, 1u);
    wr(SACR1, 0x08);  // recording off: the sample leaves into nothing
    step();
    EXPECT_EQ(rd(SASR0) >> 8 & 0xF, 0u);
    EXPECT_EQ(rxLevel(), 1u);
}

TEST_F(PxaI2s, ThresholdsGovernTheServiceRequests)
{
    // The top nibble is the receive threshold and the one below it the transmit threshold. Both
    // comparisons are strict: two queued samples end TFS, and it takes two recorded ones to raise
    // RFS.
    wr(SACR0, 0x1200);  // transmit below 2, receive above 1
    wr(SADR, 1);
    EXPECT_TRUE(rd(SASR0) & TFS);
    wr(SADR, 2);
    EXPECT_FALSE(rd(SASR0) & TFS);
    step();
    EXPECT_TRUE(rd(SASR0) & TFS);
    EXPECT_FALSE(rd(SASR0) & RFS);
    step();
    EXPECT_TRUE(rd(SASR0) & RFS);
    wr(SAIMR, 0x10);
    // RFS stands already, but the new mask is applied only at a FIFO event. The read below is such
    // an event, yet it also brings the level down to 1.
    EXPECT_FALSE(irq());
    rd(SADR);
    EXPECT_FALSE(irq()) << "one left: at the threshold";
    // The transmit FIFO is empty by now, so this records silence. That still counts: the level
    // returns to 2 and the line rises.
    step();
    EXPECT_TRUE(irq());
}

TEST_F(PxaI2s, DmaRequestsFollowTheServiceRequests)
{
    EXPECT_FALSE(bus.dmaRequest(DMA_CMR_I2S_TX)) << "status is first computed at the first FIFO event";
    // One sample is below the reset threshold of 7, so this FIFO event raises the transmit
    // request.
    wr(SADR, 1);
    EXPECT_TRUE(bus.dmaRequest(DMA_CMR_I2S_TX));
    EXPECT_FALSE(bus.dmaRequest(DMA_CMR_I2S_RX));
    wr(SACR0, 0x0700);  // receive above 0
    step();
    EXPECT_TRUE(bus.dmaRequest(DMA_CMR_I2S_RX));
    // The step emptied the transmit FIFO, so all 16 writes fit without an overrun.
    for (uint32_t i = 0; i < 16; i++)
        wr(SADR, i);
    EXPECT_FALSE(bus.dmaRequest(DMA_CMR_I2S_TX)) << "full";
    // Takes the only recorded sample; level 0 is no longer above threshold 0.
    rd(SADR);
    EXPECT_FALSE(bus.dmaRequest(DMA_CMR_I2S_RX));
}

// Once the receive FIFO is full and both error bits stand, a step moves
// nothing; writes to the mask, the thresholds and the clear register still
// take effect at the next step, not at the write.
TEST_F(PxaI2s, WritesBetweenSettledStepsActAtTheNextStep)
{
    // Sixteen steps fill the receive FIFO with silence, the 17th sets ROR, and TUR stands since
    // the first. The remaining steps change nothing.
    step(20);
    ASSERT_EQ(rd(SASR0) & (TUR | ROR | RFS), TUR | ROR | RFS);
    wr(SAIMR, 0x40);  // overrun
    EXPECT_FALSE(irq());
    step();
    EXPECT_TRUE(irq());
    wr(SAIMR, 0);
    wr(SACR0, 0xF700);  // receive above 15: still a request when full
    // The overrun enable was just removed, but the line keeps its state until the next step
    // recomputes it.
    EXPECT_TRUE(irq());
    step();
    EXPECT_FALSE(irq());
    EXPECT_TRUE(bus.dmaRequest(DMA_CMR_I2S_RX));
    wr(SAIMR, 0x20);  // underrun
    // The transmit FIFO is still empty, so the next step finds the underrun again and raises the
    // line under the new mask.
    wr(SAICR, TUR);
    step();
    EXPECT_TRUE(irq()) << "set again by the step";
    EXPECT_EQ(rd(SASR0) & TUR, TUR);
}

TEST_F(PxaI2s, FifoLimits)
{
    testing::internal::CaptureStderr();
    // Values 0 to 15 fill the FIFO; the 17th write, value 16, is dropped with the message.
    for (uint32_t i = 0; i < 17; i++)
        wr(SADR, i);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "TX fifo overrun\n");
    EXPECT_EQ(rd(SASR0) & (TNF | TFS), 0u);
    // Sixteen steps move everything across. The 17th meets an empty transmit FIFO and a full
    // receive FIFO, so it sets both error bits.
    step(17);
    EXPECT_TRUE(rd(SASR0) & ROR) << "the 17th step finds the receive FIFO full";
    EXPECT_TRUE(rd(SASR0) & TUR) << "and nothing left to play";
    for (uint32_t i = 0; i < 16; i++)
        ASSERT_EQ(rd(SADR), i) << "the 17th sample was lost";
    wr(SAICR, ROR | TUR);
    EXPECT_EQ(rd(SASR0) & (ROR | TUR), 0u);
    uint32_t v;
    testing::internal::CaptureStderr();
    EXPECT_FALSE(bus.access(SADR, 4, false, &v)) << "an empty receive FIFO refuses the read";
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "RX fifo underrun\n");
}

}  // namespace
