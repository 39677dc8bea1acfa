// The OMAP system DMA on the assembled SoC, stepped by hand: its register
// maps, block and request-synchronised transfers, the addressing modes, the
// auto-initialisation cases, the shared status and interrupts of the channel
// pairs, and the lines that stop the emulation.
#include "CPU.h"
#include "machine.h"
#include "omap_DMA.h"
#include "omap_IC.h"
#include "omap_harness.h"

#include <gtest/gtest.h>
#include <string>
#include <utility>
#include <vector>

namespace {

constexpr uint32_t GCR = OMAP_DMA_BASE;
constexpr uint32_t CSDP = 0x00, CCR = 0x02, CICR = 0x04, CSR = 0x06, CSSA_L = 0x08, CSSA_U = 0x0A, CDSA_L = 0x0C,
                   CDSA_U = 0x0E, CEN = 0x10, CFN = 0x12, CFI = 0x14, CEI = 0x16, CPC = 0x18;
constexpr uint32_t EN = 1u << 7, FS = 1u << 5, AUTO_INIT = 1u << 8, REPEAT = 1u << 9, END_PROG = 1u << 11;
constexpr uint32_t SRC_INC = 1u << 12, DST_INC = 1u << 14;
constexpr uint32_t HALF = 1u << 2, FRAME = 1u << 3, LAST = 1u << 4, BLOCK = 1u << 5, SYNC = 1u << 6;
constexpr uint32_t SRC = RAM_BASE + 0x1000, DST = RAM_BASE + 0x2000;

constexpr uint32_t ch(unsigned n)
{
    return OMAP_DMA_CHS_BASE + 0x40 * n;
}

constexpr uint32_t ccrMode(unsigned src, unsigned dst)
{
    return src << 12 | dst << 14;
}

struct Block {
    uint32_t src, dst;
    uint16_t cen, cfn;
    int16_t cfi = 0, cei = 0;
};

class OmapDma : public testing::Test {
protected:
    OmapRig r;

    uint32_t rd(unsigned n, uint32_t off) { return r.rd(ch(n) + off, 2); }
    void wr(unsigned n, uint32_t off, uint32_t v) { r.wr(ch(n) + off, v, 2); }
    void program(unsigned n, const Block& b, unsigned dataType)
    {
        wr(n, CSDP, dataType);
        wr(n, CSSA_L, b.src & 0xFFFF);
        wr(n, CSSA_U, b.src >> 16);
        wr(n, CDSA_L, b.dst & 0xFFFF);
        wr(n, CDSA_U, b.dst >> 16);
        wr(n, CEN, b.cen);
        wr(n, CFN, b.cfn);
        wr(n, CFI, uint16_t(b.cfi));
        wr(n, CEI, uint16_t(b.cei));
    }
    void step(unsigned n = 1)
    {
        while (n--)
            socDmaPeriodic(r.soc->dma);
    }
    void fill(uint32_t pa, unsigned bytes)
    {
        for (unsigned i = 0; i < bytes; i++)
            r.wr(pa + i, uint8_t(0x10 + i), 1);
    }
    std::vector<uint8_t> bytes(uint32_t pa, unsigned n)
    {
        std::vector<uint8_t> out;
        for (unsigned i = 0; i < n; i++)
            out.push_back(uint8_t(r.rd(pa + i, 1)));
        return out;
    }
    // The channels' level-1 sources made level-sensitive, so that their ITR
    // bits follow the lines.
    OmapDma()
    {
        for (uint8_t src = OMAP_I_DMA_CH0_CH6; src <= OMAP_I_DMA_CH5; src++)
            r.wr(IC1 + IC_ILR0 + 4 * src, 0x02);
    }
    bool line(uint8_t src) { return r.itr1() >> src & 1; }
};

TEST_F(OmapDma, RegisterMapAndResetValues)
{
    EXPECT_EQ(r.rd(GCR), 0x08u);
    r.wr(GCR, 0xFF);
    EXPECT_EQ(r.rd(GCR), 0x0Cu) << "stored under 0x0C";
    EXPECT_EQ(r.rd(GCR, 2), 0x0Cu) << "halfword access";
    for (unsigned n = 0; n < 9; n++) {
        EXPECT_EQ(rd(n, CICR), 3u) << n;
        EXPECT_EQ(rd(n, CCR), 0u) << n;
    }
    const struct {
        uint32_t off, written, read;
    } table[] = {
        {CSDP, 0xFFFE, 0xFFFE},    {CSSA_L, 0x1234, 0x1234}, {CSSA_U, 0xABCD, 0xABCD}, {CDSA_L, 0x5678, 0x5678},
        {CDSA_U, 0x9876, 0x9876},  {CEN, 0xFFFF, 0xFFFF},    {CFN, 0x0102, 0x0102},    {CFI, 0x8001, 0x8001},
        {CEI, 0xFFFF, 0xFFFF},     {CICR, 0xFFFF, 0x3F},     {CPC, 0x1234, 0},         {CSR, 0xFFFF, 0},
        {CCR, 0xFF7F, 0xFB7F},  // bit 10 reads 0; bit 7 clear: the channel stays off
    };
    for (const auto& t : table) {
        wr(4, t.off, t.written);
        EXPECT_EQ(rd(4, t.off), t.read) << std::hex << "offset 0x" << t.off;
    }
    EXPECT_EQ(rd(3, CSSA_U), 0u) << "each channel has its own registers";
}

TEST_F(OmapDma, AccessesOutsideTheMapOrOfTheWrongSizeFail)
{
    uint32_t v = 0;
    for (uint32_t pa : {ch(0) + 0x1A, ch(0) + 0x3E, ch(8) + 0x40, ch(11) + 0x3E, ch(9)})
        EXPECT_FALSE(r.tryAccess(pa, 2, false, &v)) << std::hex << pa;
    EXPECT_FALSE(r.tryAccess(ch(2) + 0x20, 2, true, &v));
    const struct {
        uint32_t pa;
        uint8_t size;
        bool write;
        const char* line;
    } bad[] = {
        {ch(0) + CSDP, 4, false, "socDmaPrvChsMemAccessF: Unexpected read of 4 bytes to 0xfffed800\n"},
        {ch(1) + CCR, 1, true, "socDmaPrvChsMemAccessF: Unexpected write of 1 bytes to 0xfffed842\n"},
        {GCR, 1, false, "socDmaPrvCtrlMemAccessF: Unexpected read of 1 bytes to 0xfffedc00\n"},
        {GCR + 2, 2, true, "socDmaPrvCtrlMemAccessF: Unexpected write of 2 bytes to 0xfffedc02\n"},
    };
    for (const auto& b : bad) {
        const std::string err = stderrOf([&] { EXPECT_FALSE(r.tryAccess(b.pa, b.size, b.write, &v)); });
        EXPECT_EQ(err, b.line);
    }
}

// cen 4, cfn 2, halfwords, both addresses incrementing: the 16 bytes move in
// one step, every status bit the channel has is set and the channel stops.
TEST_F(OmapDma, UnsynchronisedBlockMovesAtOnceAndInterrupts)
{
    fill(SRC, 16);
    program(3, {SRC, DST, 4, 2}, 1);
    wr(3, CICR, 0x3F);
    wr(3, CCR, EN | SRC_INC | DST_INC);
    EXPECT_FALSE(line(OMAP_I_DMA_CH3));
    step();
    EXPECT_EQ(bytes(DST, 17), (std::vector<uint8_t>{0x10, 0x11, 0x12, 0x13, 0x14, 0x15, 0x16, 0x17, 0x18, 0x19, 0x1A,
                                                    0x1B, 0x1C, 0x1D, 0x1E, 0x1F, 0x00}));
    EXPECT_EQ(rd(3, CCR), uint32_t(SRC_INC | DST_INC)) << "enable cleared at the block end";
    EXPECT_TRUE(line(OMAP_I_DMA_CH3));
    EXPECT_EQ(rd(3, CSR), HALF | FRAME | LAST | BLOCK);
    EXPECT_EQ(rd(3, CSR), 0u) << "the read cleared it";
    EXPECT_TRUE(line(OMAP_I_DMA_CH3)) << "the line falls at the next step only";
    step();
    EXPECT_FALSE(line(OMAP_I_DMA_CH3));
}

TEST_F(OmapDma, ResetInterruptControlSetsNoStatus)
{
    program(5, {SRC, DST, 2, 1}, 2);
    wr(5, CCR, EN);
    step();
    EXPECT_EQ(rd(5, CCR), 0u) << "finished";
    EXPECT_EQ(rd(5, CSR), 0u);
    EXPECT_FALSE(line(OMAP_I_DMA_CH5));
}

TEST_F(OmapDma, PairedChannelsShareStatusReadAndInterrupt)
{
    program(6, {SRC, DST, 1, 1}, 0);
    wr(6, CICR, BLOCK);
    wr(6, CCR, EN);
    step();
    EXPECT_TRUE(line(OMAP_I_DMA_CH0_CH6));
    EXPECT_EQ(rd(0, CSR), BLOCK << 7) << "channel 6's bit 5 at bit 12";
    EXPECT_EQ(rd(6, CSR), 0u) << "both cleared";
    EXPECT_TRUE(line(OMAP_I_DMA_CH0_CH6));
    step();
    EXPECT_FALSE(line(OMAP_I_DMA_CH0_CH6));

    program(4, {SRC, DST, 1, 1}, 0);
    wr(4, CICR, BLOCK);
    wr(4, CCR, EN);
    step();
    EXPECT_EQ(rd(4, CSR), BLOCK) << "channel 4 has no partner";
}

// A status read keeps the request-seen bit; an interrupt-control write
// clears it with every bit the write does not enable.
TEST_F(OmapDma, StatusReadKeepsRequestSeenAndInterruptControlWriteClears)
{
    program(1, {SRC, DST, 2, 1}, 0);
    wr(1, CICR, 0x3F);
    wr(1, CCR, EN | DMA_REQ_McBSP_1_RX);
    socDmaExternalReq(r.soc->dma, DMA_REQ_McBSP_1_RX, true);
    step();
    EXPECT_EQ(rd(1, CSR), SYNC | LAST | HALF);
    EXPECT_EQ(rd(1, CSR), SYNC);
    wr(1, CICR, 0x3F & ~LAST);
    EXPECT_EQ(rd(1, CSR), 0u) << "request-seen cleared too";
    step();
    EXPECT_EQ(rd(1, CSR), SYNC | FRAME | BLOCK) << "last frame no longer enabled";
    wr(1, CICR, 0);
    EXPECT_EQ(rd(1, CSR), 0u);
}

// One element per step while the line is high; lowering another line leaves
// this one up, lowering it holds the channel where it is.
TEST_F(OmapDma, SynchronisedChannelMovesAnElementPerRequestedStep)
{
    fill(SRC, 6);
    program(2, {SRC, DST, 3, 2}, 0);
    wr(2, CICR, 0x3F);
    wr(2, CCR, EN | SRC_INC | DST_INC | DMA_REQ_McBSP_1_RX);
    step();
    EXPECT_EQ(r.rd(DST, 1), 0u) << "no request yet";
    socDmaExternalReq(r.soc->dma, DMA_REQ_McBSP_1_RX, true);
    socDmaExternalReq(r.soc->dma, DMA_REQ_McBSP_3_TX, false);
    step(2);
    EXPECT_EQ(bytes(DST, 3), (std::vector<uint8_t>{0x10, 0x11, 0x00}));
    EXPECT_EQ(rd(2, CSR), SYNC | HALF);
    socDmaExternalReq(r.soc->dma, DMA_REQ_McBSP_1_RX, false);
    step(3);
    EXPECT_EQ(rd(2, CSR), 0u) << "request-seen follows the line";
    EXPECT_EQ(r.rd(DST + 2, 1), 0u);
    socDmaExternalReq(r.soc->dma, DMA_REQ_McBSP_1_RX, true);
    step(3);
    EXPECT_EQ(rd(2, CCR) & EN, EN);
    step();
    EXPECT_EQ(bytes(DST, 7), (std::vector<uint8_t>{0x10, 0x11, 0x12, 0x13, 0x14, 0x15, 0x00}));
    EXPECT_EQ(rd(2, CCR) & EN, 0u) << "six steps for six elements";
    EXPECT_EQ(rd(2, CSR) & BLOCK, BLOCK);
}

TEST_F(OmapDma, FrameSynchronisedChannelMovesAFramePerStep)
{
    fill(SRC, 12);
    program(0, {SRC, DST, 3, 2}, 1);
    wr(0, CCR, EN | FS | SRC_INC | DST_INC | DMA_REQ_MMC_RX);
    socDmaExternalReq(r.soc->dma, DMA_REQ_MMC_RX, true);
    step();
    EXPECT_EQ(r.rd(DST + 4, 2), 0x1514u);
    EXPECT_EQ(r.rd(DST + 6, 2), 0u);
    step();
    EXPECT_EQ(r.rd(DST + 10, 2), 0x1B1Au);
    EXPECT_EQ(rd(0, CCR) & EN, 0u);
}

// The address steps of the four modes, from the address after the element:
// the single index one less than the double index within a frame.
TEST_F(OmapDma, AddressModes)
{
    fill(SRC, 32);
    // Mode 2 with cei 1 on bytes repeats the source byte.
    program(3, {SRC + 5, DST, 4, 1, 0, 1}, 0);
    wr(3, CCR, EN | ccrMode(2, 1));
    step();
    EXPECT_EQ(r.rd(DST, 4), 0x15151515u);
    // Mode 2 with cei 3: every other byte.
    program(3, {SRC, DST, 4, 1, 0, 3}, 0);
    wr(3, CCR, EN | ccrMode(2, 1));
    step();
    EXPECT_EQ(r.rd(DST, 4), 0x16141210u);
    // Mode 3: a 2 x 2 halfword window of an 8-halfword-wide picture; within
    // a row the element index, from row to row the frame index.
    program(3, {SRC, DST, 2, 2, 13, 1}, 1);
    wr(3, CCR, EN | ccrMode(3, 1));
    step();
    EXPECT_EQ(r.rd(DST, 4), 0x13121110u);
    EXPECT_EQ(r.rd(DST + 4, 4), 0x23222120u);
    // Mode 0 on the destination: the last element stays.
    program(3, {SRC, DST + 8, 4, 1}, 0);
    wr(3, CCR, EN | ccrMode(1, 0));
    step();
    EXPECT_EQ(r.rd(DST + 8, 4), 0x00000013u);
}

TEST_F(OmapDma, RepeatRunsTheSameBlockAgain)
{
    fill(SRC, 4);
    program(4, {SRC, DST, 2, 1}, 1);
    wr(4, CICR, BLOCK);
    wr(4, CCR, EN | AUTO_INIT | REPEAT | SRC_INC | DST_INC);
    program(4, {SRC, DST + 8, 2, 1}, 1);
    step();
    r.wr(DST, 0);
    step();
    EXPECT_EQ(r.rd(DST, 4), 0x13121110u) << "the same parameters again";
    EXPECT_EQ(r.rd(DST + 8, 4), 0u);
    EXPECT_EQ(rd(4, CCR) & EN, EN);
    EXPECT_EQ(rd(4, CSR), BLOCK);
}

// The mark written while no block waits stays set; the next block end then
// loads what was programmed since.
TEST_F(OmapDma, EndOfProgrammingMarkLoadsTheNewBlockAtTheEnd)
{
    fill(SRC, 8);
    program(4, {SRC, DST, 2, 1}, 0);
    wr(4, CCR, EN | AUTO_INIT | END_PROG | SRC_INC | DST_INC);
    EXPECT_EQ(rd(4, CCR) & END_PROG, END_PROG);
    program(4, {SRC + 4, DST + 8, 2, 1}, 0);
    step();
    EXPECT_EQ(r.rd(DST, 4), 0x1110u);
    EXPECT_EQ(r.rd(DST + 8, 4), 0u);
    EXPECT_EQ(rd(4, CCR) & END_PROG, 0u) << "taken at the block end";
    step();
    EXPECT_EQ(r.rd(DST + 8, 4), 0x1514u);
}

TEST_F(OmapDma, AutoInitialisedBlockWithoutTheMarkGoesOnFromWhereItIs)
{
    fill(SRC, 16);
    program(4, {SRC, DST, 2, 1}, 0);
    wr(4, CCR, EN | AUTO_INIT | SRC_INC | DST_INC);
    step();
    EXPECT_EQ(r.rd(DST, 2), 0x1110u);
    step();
    EXPECT_EQ(r.rd(DST + 2, 2), 0x1312u);
    EXPECT_EQ(rd(4, CCR) & EN, EN);
    // Enabling again starts the newly programmed block.
    program(4, {SRC + 8, DST + 8, 2, 1}, 0);
    wr(4, CCR, EN | AUTO_INIT | END_PROG | SRC_INC | DST_INC);
    step();
    EXPECT_EQ(r.rd(DST + 8, 2), 0x1918u);
    EXPECT_EQ(r.rd(DST + 4, 2), 0u);
}

TEST_F(OmapDma, ClearingTheEnableStopsWhereTheChannelIs)
{
    fill(SRC, 4);
    program(7, {SRC, DST, 4, 1}, 0);
    wr(7, CCR, EN | SRC_INC | DST_INC | DMA_REQ_I2C_TX);
    socDmaExternalReq(r.soc->dma, DMA_REQ_I2C_TX, true);
    step();
    wr(7, CCR, SRC_INC | DST_INC | DMA_REQ_I2C_TX);
    step(3);
    EXPECT_EQ(r.rd(DST, 4), 0x10u);
    // Enabling restarts the block from its start.
    wr(7, CCR, EN | SRC_INC | DST_INC | DMA_REQ_I2C_TX);
    step(4);
    EXPECT_EQ(r.rd(DST, 4), 0x13121110u);
}

TEST_F(OmapDma, EmptyBlockEndsAtOnce)
{
    program(8, {SRC, DST, 0, 5}, 0);
    wr(8, CICR, BLOCK);
    wr(8, CCR, EN);
    step();
    EXPECT_EQ(rd(8, CCR), 0u);
    EXPECT_TRUE(line(OMAP_I_DMA_CH2_CH8));
    EXPECT_EQ(r.rd(DST, 4), 0u);
}

// The memories take aligned accesses only: an element at an odd address
// moves byte by byte, and one that would run past the last RAM byte stops at
// the first byte outside it.
TEST_F(OmapDma, UnalignedElementsMoveByteByByte)
{
    fill(SRC, 8);
    program(3, {SRC + 1, DST + 3, 1, 1}, 2);
    wr(3, CCR, EN);
    step();
    EXPECT_EQ(bytes(DST + 2, 6), (std::vector<uint8_t>{0, 0x11, 0x12, 0x13, 0x14, 0}));
}

// The guest's block from the ROM lands at the first DMA step, in turn 1024
// before the board's step, and its interrupt is taken by that turn's
// instruction.
TEST(OmapDmaGuest, BlockCopiedAtTheFirstStepInterruptsTheGuest)
{
    OmapRig r("omap_dma");
    constexpr uint32_t DST = MAILBOX + 0x100;
    std::vector<uint32_t> copiedAt, irqModeAt;
    ASSERT_NE(r.runUntil(4000,
                         [&](uint32_t n) {
                             if (n >= 1023 && n <= 1025) {
                                 if (r.ramWord(DST + 28) == 0x88888888)
                                     copiedAt.push_back(n);
                                 if (r.soc->cpu->M == ARM_SR_MODE_IRQ)
                                     irqModeAt.push_back(n);
                             }
                             return r.mailbox(0) == MAILBOX_DONE;
                         }),
              0u);
    EXPECT_EQ(copiedAt, (std::vector<uint32_t>{1024, 1025}));
    EXPECT_EQ(irqModeAt, (std::vector<uint32_t>{1025}));
    EXPECT_EQ(r.mailbox(1), uint32_t(OMAP_I_DMA_CH2_CH8)) << "SIR_IRQ";
    EXPECT_EQ(r.mailbox(2), BLOCK) << "block end only: the other bits not enabled";
    EXPECT_EQ(r.mailbox(3), 0u) << "cleared by the read";
    EXPECT_EQ(r.mailbox(4), SRC_INC | DST_INC) << "stopped at the end";
    EXPECT_EQ(r.mailbox(5), 0u) << "ITR";
    for (unsigned i = 0; i < 8; i++)
        EXPECT_EQ(r.ramWord(DST + 4 * i), 0x11111111u * (i + 1)) << i;
    EXPECT_EQ(r.ramWord(DST + 32), 0u);
}

TEST(OmapDmaDeathTest, ElementPastTheEndOfRamStopsAtTheFirstByteOutside)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const auto wordToTheLastByte = [] {
        OmapRig r;
        const uint32_t last = RAM_BASE + 2 * nullBoard.ramSize - 1;
        const std::pair<uint32_t, uint32_t> regs[] = {
            {CSDP, 2}, {CSSA_U, SRC >> 16}, {CDSA_L, last & 0xFFFF}, {CDSA_U, last >> 16},
            {CEN, 1},  {CFN, 1},            {CCR, EN},
        };
        for (auto [off, v] : regs)
            r.wr(ch(3) + off, v, 2);
        socDmaPeriodic(r.soc->dma);
    };
    EXPECT_DEATH(wordToTheLastByte(), "^Memory write of 1 bytes to PA 0x10200000 fails\n$");
}

TEST(OmapDmaDeathTest, ElementSizeCode3StopsOnlyAChannelThatWouldMove)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    OmapRig r;
    r.wr(ch(1) + CSDP, 3, 2);
    r.wr(ch(1) + CEN, 1, 2);
    r.wr(ch(1) + CFN, 1, 2);
    socDmaPeriodic(r.soc->dma);  // disabled
    r.wr(ch(1) + CCR, EN | DMA_REQ_MMC_TX, 2);
    socDmaPeriodic(r.soc->dma);  // waiting for its request
    EXPECT_DEATH(
        {
            socDmaExternalReq(r.soc->dma, DMA_REQ_MMC_TX, true);
            socDmaPeriodic(r.soc->dma);
        },
        "^DMA.ch\\[1\\].CDSP.DATA_TYPE = 3\n$");
    r.wr(ch(1) + CCR, EN, 2);
    EXPECT_DEATH(socDmaPeriodic(r.soc->dma), "^DMA.ch\\[1\\].CDSP.DATA_TYPE = 3\n$");
}

}  // namespace
