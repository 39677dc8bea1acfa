// The PXA AC97 controller on the null board with test codecs in its slots:
// the codec windows and their one-read-late answers, the access semaphore,
// the FIFOs through the data registers and the codec side, their DMA
// requests, and interrupt 14.
#include "pxa_AC97.h"
#include "pxa_DMA.h"
#include "pxa_IC.h"
#include "pxa_harness.h"
#include "pxa_null_board.h"

#include <gtest/gtest.h>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace {

constexpr uint32_t POCR = 0x00, PICR = 0x04, MCCR = 0x08, GCR = 0x0C, POSR = 0x10, PISR = 0x14, MCSR = 0x18,
                   GSR = 0x1C, CAR = 0x20, PCDR = 0x40, MCDR = 0x60, MOCR = 0x100, MICR = 0x108, MOSR = 0x110,
                   MISR = 0x118, MODR = 0x140;
// A codec read that succeeds sets bit 18 and an accepted codec write sets bit 19; writing a 1
// clears the bit.
constexpr uint32_t GSR_SDONE = 1u << 18, GSR_CDONE = 1u << 19;
// Bits shared by the FIFO status registers: FSR follows the fill level and can't be cleared by
// writing, while FIFOE stays set until a 1 is written to it.
constexpr uint32_t FSR = 0x04, FIFOE = 0x10;
constexpr uint32_t ICPR = PXA_IC_BASE + 0x10;

// Registers it knows read from `regs`; writes are recorded and succeed
// while `acceptWrites`.
struct TestCodec {
    std::map<uint32_t, uint16_t> regs;
    std::vector<std::pair<uint32_t, uint16_t>> writes;
    bool acceptWrites = true;
};

bool testCodecR(void* userData, uint32_t regAddr, uint16_t* valP)
{
    const TestCodec* c = static_cast<TestCodec*>(userData);
    const auto it = c->regs.find(regAddr);
    if (it == c->regs.end())
        return false;
    *valP = it->second;
    return true;
}

bool testCodecW(void* userData, uint32_t regAddr, uint16_t val)
{
    TestCodec* c = static_cast<TestCodec*>(userData);
    // Recorded before the answer, so a refused write still counts in `writes`.
    c->writes.emplace_back(regAddr, val);
    return c->acceptWrites;
}

// Test codecs in the primary-audio and secondary-modem slots; the other two
// slots stay empty.
class Z72Ac97 : public testing::Test {
protected:
    void SetUp() override
    {
        // The hook runs inside pxaBoot, which is where the codecs get attached. It is removed
        // afterwards because it holds `this`, and a later boot would call it with a fixture that
        // no longer exists.
        nullBoard.setup = [this](SocPeriphs* sp, Keypad*, VSD*) {
            ac97 = sp->ac97;
            socAC97clientAdd(ac97, Ac97PrimaryAudio, testCodecR, testCodecW, &audio);
            socAC97clientAdd(ac97, Ac97SecondaryModem, testCodecR, testCodecW, &modem);
        };
        soc = pxaBoot(2);
        nullBoard.setup = nullptr;
    }

    uint32_t rd(uint32_t off) { return pxaRead(soc, PXA_AC97_BASE + off); }
    void wr(uint32_t off, uint32_t v) { pxaWrite(soc, PXA_AC97_BASE + off, v); }
    bool tryRd(uint32_t off, uint32_t* v) { return pxaTryAccess(soc, PXA_AC97_BASE + off, 4, false, v); }
    bool tryWr(uint32_t off, uint32_t v) { return pxaTryAccess(soc, PXA_AC97_BASE + off, 4, true, &v); }
    bool irq14() { return pxaRead(soc, ICPR) >> PXA_I_AC97 & 1; }

    SoC* soc = nullptr;
    SocAC97* ac97 = nullptr;
    TestCodec audio, modem;
};

TEST_F(Z72Ac97, SemaphoreIsTakenByTheFirstReadAndFreedByACodecAccess)
{
    EXPECT_EQ(rd(CAR), 0u);
    EXPECT_EQ(rd(CAR), 1u);
    EXPECT_EQ(rd(CAR), 1u);
    wr(CAR, 1);
    EXPECT_EQ(rd(CAR), 1u) << "writing 1 keeps it";
    wr(CAR, 0);
    EXPECT_EQ(rd(CAR), 0u) << "writing 0 frees it";
    // The read just above took the semaphore again, so the 0 that follows can only come from this
    // codec access.
    rd(0x200);
    EXPECT_EQ(rd(CAR), 0u) << "a codec access frees it";
}

TEST_F(Z72Ac97, CodecReadsAnswerWithWhatTheSlotsPreviousReadFetched)
{
    audio.regs = {{0x26, 0x1234}, {0x02, 0xBEEF}};
    EXPECT_EQ(rd(GSR), 0x100u) << "primary codec ready";
    // The register is half the offset into the window: 0x4C / 2 = 0x26. This read returns the
    // initial 0 and leaves 0x1234 for the next one.
    EXPECT_EQ(rd(0x24C), 0u) << "first read after reset";
    EXPECT_EQ(rd(GSR), 0x100u | GSR_SDONE);
    EXPECT_EQ(audio.writes.size(), 0u);
    uint16_t h = 0;
    ASSERT_TRUE(pxaTryAccess(soc, PXA_AC97_BASE + 0x24F - 1, 2, false, &h));
    EXPECT_EQ(h, 0x1234) << "offsets 0x4C-0x4F all reach register 0x26";
    // Returns the 0x1234 left by the read of 0x26 and fetches 0xBEEF from 0x02, which the next
    // read returns.
    EXPECT_EQ(rd(0x204), 0x1234u) << "register 0x02 answers with 0x26's value";
    EXPECT_EQ(rd(0x207 & ~3u), 0xBEEFu);
    // A read the codec refuses sets no done bit and keeps the last value.
    wr(GSR, GSR_SDONE);
    // Reads of register 0x7E, missing from `regs`: the second shows that the first refusal left
    // the held value alone.
    EXPECT_EQ(rd(0x2FC), 0xBEEFu);
    EXPECT_EQ(rd(0x2FC), 0xBEEFu);
    EXPECT_EQ(rd(GSR) & GSR_SDONE, 0u);
}

TEST_F(Z72Ac97, CodecWritesReachTheirSlotsWindow)
{
    wr(0x24C, 0xABCD1234);
    ASSERT_EQ(audio.writes.size(), 1u);
    EXPECT_EQ(audio.writes[0], std::make_pair(uint32_t(0x26), uint16_t(0x1234))) << "low 16 bits";
    EXPECT_EQ(rd(GSR) & (GSR_SDONE | GSR_CDONE), GSR_CDONE);
    wr(0x5FC, 7);
    ASSERT_EQ(modem.writes.size(), 1u) << "0x500-0x5FF: secondary modem";
    EXPECT_EQ(modem.writes[0], std::make_pair(uint32_t(0x7E), uint16_t(7)));
    wr(GSR, GSR_CDONE);
    audio.acceptWrites = false;
    wr(0x200, 1);
    EXPECT_EQ(rd(GSR) & GSR_CDONE, 0u) << "a refused write is not done";
    // The secondary-audio and primary-modem slots have no codec.
    for (uint32_t window : {0x300u, 0x400u}) {
        wr(window + 8, 0x55);
        EXPECT_EQ(rd(window + 8), 0u) << window;
        EXPECT_EQ(rd(GSR) & (GSR_SDONE | GSR_CDONE), 0u) << window;
    }
    // The accepted write to 0x26 and the refused one to 0x00; nothing aimed at the empty slots'
    // windows ended up here.
    EXPECT_EQ(audio.writes.size(), 2u);
    EXPECT_EQ(modem.writes.size(), 1u);
}

TEST_F(Z72Ac97, InterruptFromDoneBitsAndReadyEnable)
{
    audio.regs = {{0x00, 0x6174}};
    EXPECT_FALSE(irq14());
    rd(0x200);
    EXPECT_TRUE(irq14()) << "status done";
    wr(GSR, 0x000C0000);
    EXPECT_FALSE(irq14()) << "both done bits cleared";
    wr(GCR, 0x100);
    EXPECT_TRUE(irq14()) << "primary ready with its enable";
    // Ready survives even an all-ones write, so the interrupt goes away only when the enable in
    // GCR is dropped.
    wr(GSR, 0xFFFFFFFF);
    EXPECT_EQ(rd(GSR), 0x100u) << "codec ready cannot be cleared";
    wr(GCR, 0);
    EXPECT_FALSE(irq14());
}

// FIFO operations leave the interrupt alone; the next register write or codec
// access recomputes it.
TEST_F(Z72Ac97, FifoInterruptsShowAtTheNextRecomputation)
{
    audio.regs = {{0x00, 0x6174}};
    wr(PICR, 0x02);
    for (int i = 0; i < 8; i++)
        socAC97clientClientHaveData(ac97, Ac97PrimaryAudio, 0x100 + i);
    EXPECT_EQ(rd(PISR), FSR) << "half full";
    EXPECT_FALSE(irq14());
    // This access forces the recomputation but also sets the status-done bit, so GSR has to be
    // cleared below before the interrupt can fall.
    rd(0x200);
    EXPECT_TRUE(irq14()) << "service request with its enable";
    // Taking one of the eight samples leaves seven, below half of the sixteen-entry FIFO, so the
    // service request drops.
    EXPECT_EQ(rd(PCDR), 0x100u);
    EXPECT_EQ(rd(PISR), 0u);
    wr(POCR, 0);
    wr(GSR, GSR_SDONE);
    EXPECT_FALSE(irq14());

    wr(MCCR, 0x08);
    for (int i = 0; i < 17; i++)
        socAC97clientClientHaveData(ac97, Ac97SecondaryAudio, i);
    EXPECT_EQ(rd(MCSR), FSR | FIFOE) << "the seventeenth sample overran";
    EXPECT_FALSE(irq14());
    // POCR belongs to another FIFO; the write serves only to trigger the recomputation that picks
    // up the microphone error.
    wr(POCR, 0);
    EXPECT_TRUE(irq14()) << "FIFO error with its enable";
    wr(MCSR, FIFOE);
    EXPECT_FALSE(irq14());
    EXPECT_EQ(rd(MCSR), FSR);
    for (uint32_t i = 0; i < 16; i++)
        EXPECT_EQ(rd(MCDR), i) << "the dropped sample is the last";
}

TEST_F(Z72Ac97, DataRegistersAndTheCodecSideOfEachFifo)
{
    for (uint32_t i = 0; i < 16; i++)
        wr(PCDR, 0xA00 + i);
    // The seventeenth write fails on the bus and latches FIFOE; FSR is clear because a transmit
    // FIFO asks for service only below half full.
    EXPECT_FALSE(tryWr(PCDR, 0xBAD)) << "PCM out is full";
    EXPECT_EQ(rd(POSR), FIFOE);
    uint32_t s = 0;
    for (uint32_t i = 0; i < 16; i++) {
        ASSERT_TRUE(socAC97clientClientWantData(ac97, Ac97PrimaryAudio, &s));
        EXPECT_EQ(s, 0xA00 + i);
    }
    // Zeroed so that the 0xA0F below has to come from the failed call, which still stores a
    // sample.
    s = 0;
    EXPECT_FALSE(socAC97clientClientWantData(ac97, Ac97PrimaryAudio, &s)) << "empty";
    EXPECT_EQ(s, 0xA0Fu) << "an empty FIFO repeats its last sample";
    EXPECT_EQ(rd(POSR), FSR | FIFOE);
    wr(POSR, FSR | FIFOE);
    EXPECT_EQ(rd(POSR), FSR) << "only the error clears";

    uint32_t v = 0;
    // PCDR leads to two FIFOs: writes fill PCM out, reads drain PCM in, so the sixteen samples
    // written above never show up here.
    EXPECT_FALSE(tryRd(PCDR, &v)) << "PCM in is empty";
    EXPECT_EQ(rd(PISR), FIFOE);
    EXPECT_FALSE(tryWr(MCDR, 1)) << "the microphone FIFO takes no writes";

    wr(MODR, 0x77);
    ASSERT_TRUE(socAC97clientClientWantData(ac97, Ac97PrimaryModem, &s));
    EXPECT_EQ(s, 0x77u);
    socAC97clientClientHaveData(ac97, Ac97PrimaryModem, 0x88);
    EXPECT_EQ(rd(MODR), 0x88u);
    EXPECT_FALSE(tryRd(MODR, &v));
    EXPECT_EQ(rd(MISR), FIFOE);
    wr(MISR, 0x18);
    EXPECT_EQ(rd(MISR), 0u);
}

// Each FIFO's request number reaches a DMA channel through DRCMR: transmit
// FIFOs request below half full, receive FIFOs from half full.
TEST_F(Z72Ac97, DmaRequestsFollowTheHalfFullLevel)
{
    struct Fifo {
        uint8_t req;
        bool tx;
        Ac97Codec slot;
        uint32_t dataReg;
    } const fifos[] = {
        {DMA_CMR_AC97_AUDIO_TX, true, Ac97PrimaryAudio, PCDR},
        {DMA_CMR_AC97_AUDIO_RX, false, Ac97PrimaryAudio, PCDR},
        {DMA_CMR_AC97_MIC, false, Ac97SecondaryAudio, MCDR},
        {DMA_CMR_AC97_MODEM_TX, true, Ac97PrimaryModem, MODR},
        {DMA_CMR_AC97_MODEM_RX, false, Ac97PrimaryModem, MODR},
    };
    unsigned ch = 1;
    for (const Fifo& f : fifos) {
        SCOPED_TRACE("request " + std::to_string(f.req));
        // DRCMR entry for this request: 0x80 makes the mapping valid and the low bits choose the
        // channel. Each FIFO gets its own channel, so one FIFO's pending request can't be mistaken
        // for another's.
        pxaWrite(soc, PXA_DMA_BASE + 0x100 + 4 * f.req, 0x80 | ch);
        // Bit 8 of the channel's DCSR is its pending request. The test never starts the channel,
        // so only its own accesses change the fill level.
        auto requested = [&] { return (pxaRead(soc, PXA_DMA_BASE + 4 * ch) >> 8 & 1) != 0; };
        for (int n = 1; n <= 8; n++) {
            if (f.tx)
                wr(f.dataReg, n);
            else
                socAC97clientClientHaveData(ac97, f.slot, n);
            EXPECT_EQ(requested(), f.tx ? n < 8 : n >= 8) << n << " samples";
        }
        // One sample the other way brings the level from 8 to 7: transmit starts requesting again,
        // receive stops.
        uint32_t s;
        if (f.tx)
            socAC97clientClientWantData(ac97, f.slot, &s);
        else
            rd(f.dataReg);
        EXPECT_EQ(requested(), f.tx) << "7 samples";
        ch++;
    }
}

TEST_F(Z72Ac97, ControlMasksWidthsAndUnusedOffsets)
{
    // The bits that stick after writing all ones. GCR keeps that value past the loop, and the GSR
    // bit 3 check relies on it.
    const std::pair<uint32_t, uint32_t> masks[] = {{POCR, 0x0E}, {PICR, 0x0A}, {MCCR, 0x0A},
                                                    {MOCR, 0x0A}, {MICR, 0x0A}, {GCR, 0xC033F}};
    for (const auto& [off, mask] : masks) {
        wr(off, 0xFFFFFFFF);
        EXPECT_EQ(rd(off), mask) << off;
    }
    EXPECT_EQ(rd(GSR) & 8, 8u) << "GSR bit 3 follows GCR bit 3";
    uint16_t h = 0;
    ASSERT_TRUE(pxaTryAccess(soc, PXA_AC97_BASE + GCR, 2, false, &h));
    EXPECT_EQ(h, 0x033F);
    // A halfword write replaces the whole register instead of merging: GCR goes from 0xC033F to 1,
    // losing bits 18 and 19 too.
    h = 0x0001;
    ASSERT_TRUE(pxaTryAccess(soc, PXA_AC97_BASE + GCR, 2, true, &h));
    EXPECT_EQ(rd(GCR), 1u);
    EXPECT_EQ(rd(GSR) & 8, 0u);
    for (uint32_t off : {0x24u, 0x44u, 0x104u, 0x600u, 0xFFFCu}) {
        wr(off, 0xFFFFFFFF);
        EXPECT_EQ(rd(off), 0u) << off;
    }

    uint8_t b = 0;
    testing::internal::CaptureStderr();
    EXPECT_FALSE(pxaTryAccess(soc, PXA_AC97_BASE + GSR, 1, false, &b));
    EXPECT_FALSE(pxaTryAccess(soc, PXA_AC97_BASE + 0x204, 1, true, &b));
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "socAC97PrvMemAccessF: Unexpected read of 1 bytes to 0x0000001c\n"
              "socAC97PrvMemAccessF: Unexpected write of 1 bytes to 0x00000204\n");
    // The refused byte write to 0x204 must not have reached the codec.
    EXPECT_EQ(audio.writes.size(), 0u);
}

}  // namespace
