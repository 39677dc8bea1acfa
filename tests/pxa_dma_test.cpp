// The PXA DMA controller in the SoC on the null board, stepped by hand:
// register pokes, request lines and periodic steps.
#include "RAM.h"
#include "pxa_DMA.h"
#include "pxa_IC.h"
#include "pxa_harness.h"

#include <gtest/gtest.h>

namespace {

// Test addresses are guest physical; the rig subtracts this base to index the host array behind
// RAM.
constexpr uint32_t RAM = RAM_BASE;
constexpr uint32_t ICPR = PXA_IC_BASE + 0x10;

constexpr uint32_t DCSR(unsigned ch) { return PXA_DMA_BASE + 4 * ch; }
constexpr uint32_t DALGN = PXA_DMA_BASE + 0xA0;
constexpr uint32_t DINT = PXA_DMA_BASE + 0xF0;
// Requests 64 and up live in a second bank: request 63 maps to offset 0x1FC, request 66 to 0x1100
// + 4 * 2 = 0x1108.
constexpr uint32_t DRCMR(unsigned r) { return PXA_DMA_BASE + (r < 64 ? 0x100 + 4 * r : 0x1100 + 4 * (r - 64)); }
// Each channel has four registers, 16 bytes apart from the next channel's, in the same order as
// the words of a descriptor in memory. For channel 5 they run from 0x250 to 0x25C.
constexpr uint32_t DDADR(unsigned ch) { return PXA_DMA_BASE + 0x200 + 16 * ch; }
constexpr uint32_t DSADR(unsigned ch) { return DDADR(ch) + 4; }
constexpr uint32_t DTADR(unsigned ch) { return DDADR(ch) + 8; }
constexpr uint32_t DCMD(unsigned ch) { return DDADR(ch) + 12; }

// A DCSR write replaces the run state, so a write without RUN stops the channel unless MASKRUN
// tells the controller to keep the state as it is.
constexpr uint32_t RUN = 1u << 31, NODESC = 1u << 30, STOPIRQEN = 1u << 29, MASKRUN = 1u << 22;
constexpr uint32_t SETCMP = 1u << 25, CLRCMP = 1u << 24, CMPST = 1u << 10;
constexpr uint32_t REQPEND = 1u << 8, STOPPED = 1u << 3, ENDINTR = 1u << 2, STARTINTR = 1u << 1;

// DCMD fields: bytes to move, piece width (1, 2, 4 bytes), burst size.
constexpr uint32_t INCSRC = 1u << 31, INCTRG = 1u << 30, FLOWSRC = 1u << 29, FLOWTRG = 1u << 28;
constexpr uint32_t STARTIRQEN = 1u << 22, ENDIRQEN = 1u << 21;
// A width field of 0 selects no piece size; the death test relies on that.
constexpr uint32_t WIDTH1 = 1u << 14, WIDTH2 = 2u << 14, WIDTH4 = 3u << 14;
constexpr uint32_t BURST8 = 1u << 16, BURST32 = 3u << 16;
// These flags share a word with the next descriptor's address. Descriptors here sit on 16-byte
// boundaries, which leaves the low bits free.
constexpr uint32_t DAR_STOP = 1, DAR_BREN = 2;
constexpr uint32_t MAPVLD = 0x80;

// Each rig boots its own SoC, so a test that builds several starts each from reset state.
// Registers are reached over the bus with rd and wr, while RAM is filled and checked directly in
// the host buffer.
struct DmaRig {
    SoC* soc = pxaBoot(0);
    // Initialised from soc, so it must stay declared after it.
    SocDma* dma = soc->dma;

    uint32_t rd(uint32_t pa) { return pxaRead(soc, pa); }
    void wr(uint32_t pa, uint32_t v) { pxaWrite(soc, pa, v); }
    uint8_t* bytes() { return reinterpret_cast<uint8_t*>(soc->ram->buf); }
    // Needs a word-aligned address inside RAM, as the offset is divided down to an array index.
    uint32_t& word(uint32_t pa) { return soc->ram->buf[(pa - RAM) / 4]; }
    uint8_t byte(uint32_t pa) { return bytes()[pa - RAM]; }
    // Reads the controller's pending register, so the tests see the DMA line without enabling it
    // there first.
    bool irq() { return rd(ICPR) >> PXA_I_DMA & 1; }

    // Lays out one descriptor as the channel will load it: next address with its flags, source,
    // target, command.
    void descriptor(uint32_t at, uint32_t next, uint32_t src, uint32_t dst, uint32_t cmd)
    {
        word(at) = next;
        word(at + 4) = src;
        word(at + 8) = dst;
        word(at + 12) = cmd;
    }
    // Writes seed, seed + 1 and so on. With the seeds and lengths used here no byte is 0, so
    // copied data always differs from the untouched, zeroed target.
    void fill(uint32_t at, uint32_t n, uint8_t seed)
    {
        for (uint32_t i = 0; i < n; i++)
            bytes()[at - RAM + i] = uint8_t(seed + i);
    }
    bool same(uint32_t a, uint32_t b, uint32_t n)
    {
        for (uint32_t i = 0; i < n; i++)
            if (byte(a + i) != byte(b + i))
                return false;
        return true;
    }
    // Starts channel `ch` on the descriptor at `at`, DDADR first.
    void start(unsigned ch, uint32_t at, uint32_t csr = 0)
    {
        // With RUN clear this only stores the address; the DCSR write that follows makes the
        // channel fetch the descriptor.
        wr(DDADR(ch), at);
        wr(DCSR(ch), RUN | csr);
    }
};

// Descriptors, source and target lie far enough apart that the largest transfer, 192 bytes, cannot
// run from one area into another.
constexpr uint32_t DESC = RAM + 0x100;
constexpr uint32_t SRC = RAM + 0x1000;
constexpr uint32_t DST = RAM + 0x2000;

TEST(PxaDma, ResetStateAndRegisterMap)
{
    DmaRig r;
    // The first and the last channel stand for the whole range.
    for (unsigned ch : {0u, 31u})
        EXPECT_EQ(r.rd(DCSR(ch)), STOPPED);
    EXPECT_EQ(r.rd(DINT), 0u);
    r.wr(DALGN, 0x12345678);
    EXPECT_EQ(r.rd(DALGN), 0x12345678u);
    r.wr(DINT, 0xFFFFFFFF);  // ignored
    EXPECT_EQ(r.rd(DINT), 0u);
    // DRCMR keeps its low 8 bits, in both banks.
    for (unsigned req : {0u, 63u, 64u, 66u, 74u}) {
        // The upper 24 bits are written as ones to show that they are dropped: for request 74,
        // 0xFFFFFF8A reads back as 0x8A, the valid bit plus channel 10.
        r.wr(DRCMR(req), 0xFFFFFF00 | MAPVLD | req % 32);
        EXPECT_EQ(r.rd(DRCMR(req)), MAPVLD | req % 32) << req;
    }
    // Checks the address helper against literal addresses, since the loop above uses the helper
    // for both the write and the read.
    EXPECT_EQ(DRCMR(64), 0x40001100u);
    EXPECT_EQ(DRCMR(66), 0x40001108u);
    // The rest of the DRCMR64 page reads 0 and takes writes.
    r.wr(PXA_DMA_BASE + 0x112C, 0xFF);
    EXPECT_EQ(r.rd(PXA_DMA_BASE + 0x11FC), 0u);
    // Channel registers read back.
    r.wr(DSADR(5), SRC);
    // RUN is clear, so filling in all the channel registers starts no transfer and they keep what
    // was written.
    r.wr(DTADR(5), DST);
    r.wr(DCMD(5), 0x1234);
    EXPECT_EQ(r.rd(DSADR(5)), SRC);
    EXPECT_EQ(r.rd(DTADR(5)), DST);
    EXPECT_EQ(r.rd(DCMD(5)), 0x1234u);
}

TEST(PxaDma, UnmappedOffsetsAndWrongSizesFail)
{
    DmaRig r;
    uint32_t v = 0;
    // These are the edges of the gaps in the map: 0x080 follows the last DCSR at 0x07C, 0x09C and
    // 0x0A4 surround DALGN, 0x0EC and 0x0F4 surround DINT, and 0x400 follows the last DCMD at
    // 0x3FC.
    for (uint32_t off : {0x080u, 0x09Cu, 0x0A4u, 0x0ECu, 0x0F4u, 0x400u, 0x10FCu, 0x1200u, 0x1FFCu}) {
        EXPECT_FALSE(pxaTryAccess(r.soc, PXA_DMA_BASE + off, 4, false, &v)) << std::hex << off;
        EXPECT_FALSE(pxaTryAccess(r.soc, PXA_DMA_BASE + off, 4, true, &v)) << std::hex << off;
    }
    // Capture begins after the loop above, so the exact comparison covers the two wrong-size
    // accesses alone.
    testing::internal::CaptureStderr();
    EXPECT_FALSE(pxaTryAccess(r.soc, DCSR(0), 2, false, &v));
    EXPECT_FALSE(pxaTryAccess(r.soc, DINT, 1, true, &v));
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "socDmaPrvMemAccessF: Unexpected read of 2 bytes to 0x40000000\n"
              "socDmaPrvMemAccessF: Unexpected write of 1 bytes to 0x400000f0\n");
}

// DCSR writes on a channel that is stopped with its start and end status set
// and its request line high, or that is running.
TEST(PxaDma, DcsrWrites)
{
    struct Case {
        const char* what;
        bool running;
        uint32_t write;
        // The mask limits a case to the bits it is about; the running cases leave out REQPEND,
        // which is also set because the line is high.
        uint32_t mask, expect;  // of the DCSR read back
    };
    // Start and end status are cleared by writing ones. 0x17 has ones in bits 1 and 2 and drops
    // both, while the last case has zeros there and keeps them. Neither value contains RUN or
    // MASKRUN, so 0x17 also stops a running channel.
    const Case cases[] = {
        {"0x17 clears the status, keeps stopped and request", false, 0x17, 0xFFFFFFFF, STOPPED | REQPEND},
        {"0x17 stops a running channel", true, 0x17, RUN | STOPPED, STOPPED},
        {"keep run leaves it running", true, MASKRUN, RUN | STOPPED, RUN},
        {"keep run keeps a stopped channel stopped", false, RUN | MASKRUN, RUN | STOPPED, STOPPED},
        {"set and clear compare: set wins", false, SETCMP | CLRCMP, CMPST, CMPST},
        {"clear compare", false, CMPST | CLRCMP, CMPST, 0},
        {"compare written directly", false, CMPST, CMPST, CMPST},
        {"stored bits taken, reserved bits read 0", false, 0x1CBFFBE0, 0xFFFFFFFF,
         0x1C800000 | STOPPED | REQPEND | STARTINTR | ENDINTR},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        DmaRig r;
        r.wr(DRCMR(DMA_CMR_DREQ_0), MAPVLD | 1);
        // Raised for every case, so each one also starts with a pending request on channel 1.
        socDmaExternalReq(r.dma, DMA_CMR_DREQ_0, true);
        if (c.running) {
            // No periodic step follows, so this transfer is still running when the DCSR write
            // arrives.
            r.descriptor(DESC, DAR_STOP, SRC, DST, INCSRC | INCTRG | WIDTH4 | BURST32 | 64);
            r.start(1, DESC);
        } else {
            r.descriptor(DESC, DAR_STOP, SRC, DST, STARTIRQEN | ENDIRQEN | INCSRC | INCTRG | WIDTH4 | BURST32 | 8);
            r.start(1, DESC);
            // All 8 bytes fit in one burst, so a single step finishes the transfer and leaves both
            // status bits set.
            socDmaPeriodic(r.dma);
            // The cases below mean nothing without this starting state, so a mismatch ends the
            // test here.
            ASSERT_EQ(r.rd(DCSR(1)), STOPPED | REQPEND | STARTINTR | ENDINTR);
        }
        r.wr(DCSR(1), c.write);
        EXPECT_EQ(r.rd(DCSR(1)) & c.mask, c.expect) << std::hex << r.rd(DCSR(1));
    }
}

TEST(PxaDma, MemoryToMemoryChainRunsInOneStepAndRaisesTheStopInterrupt)
{
    DmaRig r;
    r.fill(SRC, 192, 7);
    // 64 bytes in 32-byte bursts make two bursts per descriptor, six for the chain. No flow bit is
    // set, so no request line paces them.
    const uint32_t cmd = INCSRC | INCTRG | WIDTH4 | BURST32 | 64;
    r.descriptor(DESC, DESC + 16, SRC, DST, cmd);
    r.descriptor(DESC + 16, DESC + 32, SRC + 64, DST + 64, cmd);
    // Only the last descriptor enables the end interrupt, so ENDINTR shows that the chain was
    // followed to its end.
    r.descriptor(DESC + 32, DAR_STOP, SRC + 128, DST + 128, cmd | ENDIRQEN);
    r.start(3, DESC, STOPIRQEN);
    EXPECT_EQ(r.rd(DSADR(3)), SRC) << "the first descriptor is fetched at the start";
    EXPECT_EQ(r.byte(DST), 0) << "nothing moves before the periodic step";
    EXPECT_FALSE(r.irq());

    socDmaPeriodic(r.dma);
    EXPECT_TRUE(r.same(SRC, DST, 192));
    EXPECT_EQ(r.byte(DST + 192), 0);
    // Two causes now hold the interrupt up: the end status, and being stopped while STOPIRQEN is
    // set. The writes below remove them one at a time.
    EXPECT_EQ(r.rd(DCSR(3)), STOPIRQEN | STOPPED | ENDINTR);
    EXPECT_EQ(r.rd(DINT), 1u << 3);
    EXPECT_TRUE(r.irq());
    // The channel registers advance with the data: the source ends just past the third block, and
    // the length in the low 13 bits of DCMD has counted down to 0.
    EXPECT_EQ(r.rd(DSADR(3)), SRC + 192);
    EXPECT_EQ(r.rd(DCMD(3)) & 0x1FFF, 0u);

    // Clearing the end status leaves the stop interrupt; dropping its enable
    // lowers the line.
    r.wr(DCSR(3), STOPIRQEN | ENDINTR);
    EXPECT_TRUE(r.irq());
    // The channel is still stopped, but without STOPIRQEN that no longer counts as a cause, so its
    // DINT bit goes too.
    r.wr(DCSR(3), 0);
    EXPECT_FALSE(r.irq());
    EXPECT_EQ(r.rd(DINT), 0u);
}

TEST(PxaDma, StartInterruptAtTheFetchEndInterruptAtTheEnd)
{
    DmaRig r;
    r.descriptor(DESC, DAR_STOP, SRC, DST, STARTIRQEN | INCSRC | INCTRG | WIDTH1 | BURST8 | 16);
    r.start(0, DESC);
    // The start status comes from the descriptor fetch, which the DCSR write itself triggers,
    // before any periodic step.
    EXPECT_EQ(r.rd(DCSR(0)), RUN | STARTINTR);
    EXPECT_TRUE(r.irq());
    // RUN has to be repeated here, because clearing the status with STARTINTR alone would also
    // stop the channel.
    r.wr(DCSR(0), RUN | STARTINTR);  // clear it, keep running
    EXPECT_FALSE(r.irq());
    socDmaPeriodic(r.dma);
    EXPECT_EQ(r.rd(DCSR(0)), STOPPED) << "no end interrupt without its enable";
    EXPECT_FALSE(r.irq());
}

// Descriptor mode starts in either order; no-descriptor mode needs DSADR,
// DTADR and DCMD written anew after every stop.
TEST(PxaDma, StartOrders)
{
    const uint32_t cmd = INCSRC | INCTRG | WIDTH2 | BURST8 | 8;
    {
        DmaRig r;
        r.fill(SRC, 8, 1);
        r.descriptor(DESC, DAR_STOP, SRC, DST, cmd);
        r.wr(DCSR(2), RUN);
        EXPECT_EQ(r.rd(DCSR(2)), RUN | STOPPED) << "stopped until DDADR";
        // The channel is already armed by RUN, so this write fetches the descriptor and takes it
        // out of the stopped state.
        r.wr(DDADR(2), DESC);
        EXPECT_EQ(r.rd(DCSR(2)), RUN);
        socDmaPeriodic(r.dma);
        EXPECT_TRUE(r.same(SRC, DST, 8));
        EXPECT_EQ(r.rd(DCSR(2)), STOPPED);
    }
    {
        DmaRig r;
        r.fill(SRC, 8, 2);
        r.descriptor(DESC, DAR_STOP, SRC, DST, cmd);
        r.wr(DDADR(2), DESC);
        // Writing DDADR ends the stopped state even without RUN, so neither bit reads as set.
        EXPECT_EQ(r.rd(DCSR(2)), 0u);
        r.wr(DCSR(2), RUN);
        socDmaPeriodic(r.dma);
        EXPECT_TRUE(r.same(SRC, DST, 8));
    }
    {
        DmaRig r;
        r.fill(SRC, 16, 3);
        r.wr(DCSR(4), RUN | NODESC);
        r.wr(DSADR(4), SRC);
        r.wr(DTADR(4), DST);
        // Two of the three registers are written, so the channel is still waiting; the DCMD write
        // below completes the set.
        EXPECT_EQ(r.rd(DCSR(4)), RUN | NODESC | STOPPED);
        r.wr(DCMD(4), cmd | ENDIRQEN);
        EXPECT_EQ(r.rd(DCSR(4)), RUN | NODESC);
        // DCMD asks for 8 bytes, so only the first half of the 16-byte source moves here.
        socDmaPeriodic(r.dma);
        EXPECT_TRUE(r.same(SRC, DST, 8));
        EXPECT_EQ(r.rd(DCSR(4)), NODESC | STOPPED | ENDINTR);
        // Restarting takes all three again.
        r.wr(DCSR(4), RUN | NODESC | ENDINTR);
        r.wr(DCMD(4), cmd);
        // Written after DCMD this time: the three may come in a different order, but DTADR is
        // still missing, so the next step moves nothing.
        r.wr(DSADR(4), SRC + 8);
        socDmaPeriodic(r.dma);
        EXPECT_EQ(r.byte(DST + 8), 0);
        // The third write completes the set and the next step copies the second half.
        r.wr(DTADR(4), DST + 8);
        socDmaPeriodic(r.dma);
        EXPECT_TRUE(r.same(SRC, DST, 16));
    }
}

TEST(PxaDma, BranchTakesTheAlternateDescriptorWhenCompareIsSet)
{
    for (bool compare : {false, true}) {
        DmaRig r;
        r.fill(SRC, 8, 10);
        // The two halves hold 10 to 17 and 90 to 97, so the target bytes tell which descriptor was
        // followed.
        r.fill(SRC + 8, 8, 90);
        const uint32_t cmd = INCSRC | INCTRG | WIDTH4 | BURST8 | 8;
        // With the branch flag the successor depends on the compare status: clear takes the
        // address given, DESC + 16, and set takes the descriptor 32 bytes further on, DESC + 48.
        r.descriptor(DESC, DESC + 16 + DAR_BREN, SRC, DST, cmd);
        r.descriptor(DESC + 16, DAR_STOP, SRC, DST + 8, cmd);
        r.descriptor(DESC + 48, DAR_STOP, SRC + 8, DST + 8, cmd);
        r.start(0, DESC, compare ? SETCMP : 0);
        socDmaPeriodic(r.dma);
        EXPECT_TRUE(r.same(compare ? SRC + 8 : SRC, DST + 8, 8)) << compare;
    }
}

// A request-paced channel moves one burst per step while its line is high.
// The line is an external request pin, which no unit drives (an SSP port,
// for one, asks for data from the start).
TEST(PxaDma, FlowControlledChannelFollowsItsRequestLine)
{
    DmaRig r;
    r.fill(SRC, 64, 20);
    r.wr(DRCMR(DMA_CMR_DREQ_0), MAPVLD | 7);
    // INCTRG is left out, so each word lands on the same address, as when feeding a FIFO. 32 bytes
    // in 8-byte bursts need four served steps.
    r.descriptor(DESC, DAR_STOP, SRC, DST, FLOWTRG | INCSRC | WIDTH4 | BURST8 | ENDIRQEN | 32);
    r.start(7, DESC);
    socDmaPeriodic(r.dma);
    EXPECT_EQ(r.rd(DSADR(7)), SRC) << "no request, no data";

    socDmaExternalReq(r.dma, DMA_CMR_DREQ_0, true);
    EXPECT_EQ(r.rd(DCSR(7)), RUN | REQPEND);
    // Three of the four bursts: the remaining length goes 24, 16, 8.
    for (uint32_t moved = 8; moved <= 24; moved += 8) {
        socDmaPeriodic(r.dma);
        EXPECT_EQ(r.rd(DSADR(7)), SRC + moved);
        EXPECT_EQ(r.rd(DCMD(7)) & 0x1FFF, 32 - moved);
    }
    // The third burst covered SRC + 16 to SRC + 23, and its second word, at SRC + 20, was the last
    // one stored.
    EXPECT_EQ(r.word(DST), r.word(SRC + 20)) << "the target does not move";
    socDmaExternalReq(r.dma, DMA_CMR_DREQ_0, false);
    EXPECT_EQ(r.rd(DCSR(7)), RUN);
    // With the line low this step must leave the last 8 bytes waiting.
    socDmaPeriodic(r.dma);
    EXPECT_EQ(r.rd(DSADR(7)), SRC + 24);
    socDmaExternalReq(r.dma, DMA_CMR_DREQ_0, true);
    socDmaPeriodic(r.dma);
    // The final burst ends the transfer, yet REQPEND stays because it follows the line, which is
    // still high.
    EXPECT_EQ(r.rd(DCSR(7)), STOPPED | REQPEND | ENDINTR);
    EXPECT_TRUE(r.irq());
}

// A unit that raised its line before the driver mapped the request or started
// the channel is served all the same; a request with no valid mapping reaches
// no channel.
TEST(PxaDma, RequestRaisedBeforeTheChannelIsReadyIsServed)
{
    const uint32_t cmd = FLOWTRG | INCSRC | WIDTH4 | BURST8 | 16;
    enum Order { MapThenStart, StartThenMap };
    for (Order order : {MapThenStart, StartThenMap}) {
        SCOPED_TRACE(order == MapThenStart ? "map, then start" : "start, then map");
        DmaRig r;
        // Raised before any mapping exists, so the controller has to remember the level rather
        // than act on the change alone.
        socDmaExternalReq(r.dma, DMA_CMR_SSP3_TX, true);
        r.descriptor(DESC, DAR_STOP, SRC, DST, cmd);
        if (order == MapThenStart) {
            r.wr(DRCMR(DMA_CMR_SSP3_TX), MAPVLD | 9);
            // The mapping write alone passes the waiting request on, even to a stopped channel.
            EXPECT_EQ(r.rd(DCSR(9)), STOPPED | REQPEND);
            r.start(9, DESC);
        } else {
            r.start(9, DESC);
            EXPECT_EQ(r.rd(DCSR(9)), RUN);
            r.wr(DRCMR(DMA_CMR_SSP3_TX), MAPVLD | 9);
        }
        EXPECT_EQ(r.rd(DCSR(9)), RUN | REQPEND);
        socDmaPeriodic(r.dma);
        // One burst of the 16 bytes: the early request is served at the normal pace.
        EXPECT_EQ(r.rd(DSADR(9)), SRC + 8);
    }
    {
        SCOPED_TRACE("no valid mapping");
        DmaRig r;
        // Without the valid bit the channel number is not used, so the raised line must not show
        // up in channel 9.
        r.wr(DRCMR(DMA_CMR_MMC_RX), 9);  // channel 9, MAPVLD clear
        socDmaExternalReq(r.dma, DMA_CMR_MMC_RX, true);
        EXPECT_EQ(r.rd(DCSR(9)), STOPPED);
    }
    {
        SCOPED_TRACE("two requests on one channel, and moving a mapping");
        DmaRig r;
        r.wr(DRCMR(DMA_CMR_I2S_RX), MAPVLD | 4);
        r.wr(DRCMR(DMA_CMR_I2S_TX), MAPVLD | 4);
        socDmaExternalReq(r.dma, DMA_CMR_I2S_RX, true);
        socDmaExternalReq(r.dma, DMA_CMR_I2S_TX, true);
        socDmaExternalReq(r.dma, DMA_CMR_I2S_RX, false);
        EXPECT_EQ(r.rd(DCSR(4)) & REQPEND, REQPEND) << "the other line is still high";
        // Remapping moves a pending request at once: channel 4 loses it and channel 5 gains it,
        // though the line itself never changed.
        r.wr(DRCMR(DMA_CMR_I2S_TX), MAPVLD | 5);
        EXPECT_EQ(r.rd(DCSR(4)) & REQPEND, 0u);
        EXPECT_EQ(r.rd(DCSR(5)) & REQPEND, REQPEND);
    }
}

// A chain that loops back on itself without flow control does not hold the
// emulator in one step: each step moves a bounded amount and returns.
TEST(PxaDma, LoopingChainWithoutFlowControlGoesOnStepByStep)
{
    DmaRig r;
    r.fill(SRC, 64, 30);
    // The descriptor names itself as its successor, so this chain never ends by itself.
    r.descriptor(DESC, DESC, SRC, DST, INCSRC | INCTRG | WIDTH4 | BURST32 | 64);
    r.descriptor(DESC + 16, DESC + 16, SRC, DST + 64, 0);  // length 0 loops too
    r.start(0, DESC);
    r.start(1, DESC + 16);
    // Returning from these calls is part of the test; a step that followed the loop to its end
    // would hang here.
    for (int i = 0; i < 3; i++)
        socDmaPeriodic(r.dma);
    EXPECT_TRUE(r.same(SRC, DST, 64));
    EXPECT_EQ(r.rd(DCSR(0)) & (RUN | STOPPED), RUN);
    EXPECT_EQ(r.rd(DCSR(1)) & (RUN | STOPPED), RUN);
    // The guest breaks the loop by stopping the channel.
    r.wr(DCSR(0), 0);
    EXPECT_EQ(r.rd(DCSR(0)), STOPPED);
}

// One periodic step serves the running channels in channel order, each as
// it is when its turn comes: a transfer into another channel's DCSR starts
// or stops it, and a later channel acts on that in the same step, an earlier
// one only in the next.
TEST(PxaDma, TransfersIntoDcsrsTakeEffectInChannelOrder)
{
    DmaRig r;
    constexpr uint32_t WORDS = RAM + 0x3000;  // RUN, then 0
    // Only the first word is set; the second stays at the zero of fresh RAM and serves as the
    // value that stops a channel.
    r.word(WORDS) = RUN;
    r.fill(SRC, 16, 50);
    const uint32_t toReg = WIDTH4 | BURST8 | 4;
    // Channel 4 copies words into DCSRs in turn: it starts channel 9, starts channel 2, then stops
    // channel 11.
    r.descriptor(DESC, DESC + 16, WORDS, DCSR(9), toReg);
    r.descriptor(DESC + 16, DESC + 32, WORDS, DCSR(2), toReg);
    r.descriptor(DESC + 32, DAR_STOP, WORDS + 4, DCSR(11), toReg);
    for (unsigned ch : {2u, 9u, 11u}) {
        r.descriptor(DESC + 16 * ch + 0x100, DAR_STOP, SRC, DST + 0x20 * ch, INCSRC | INCTRG | WIDTH4 | BURST8 | 16);
        // Loading DDADR now means that a later RUN in DCSR is enough to start the channel.
        r.wr(DDADR(ch), DESC + 16 * ch + 0x100);
    }
    // Channel 11 is running before the step, but channel 4 comes first and stops it.
    r.wr(DCSR(11), RUN);
    r.start(4, DESC);

    socDmaPeriodic(r.dma);
    EXPECT_TRUE(r.same(SRC, DST + 0x20 * 9, 16)) << "channel 9, started by channel 4, moved in the same step";
    EXPECT_EQ(r.byte(DST + 0x20 * 2), 0) << "channel 2's turn had passed";
    EXPECT_EQ(r.byte(DST + 0x20 * 11), 0) << "channel 11 was stopped before its turn";
    EXPECT_EQ(r.rd(DCSR(11)), STOPPED);
    socDmaPeriodic(r.dma);
    EXPECT_TRUE(r.same(SRC, DST + 0x20 * 2, 16));
    EXPECT_EQ(r.byte(DST + 0x20 * 11), 0);
}

TEST(PxaDma, UnalignedBuffersMoveByteForByte)
{
    DmaRig r;
    r.fill(SRC, 32, 40);
    // Source and target are misaligned by different amounts, 1 and 3, so dropping the low address
    // bits on either side would shift the copy.
    r.descriptor(DESC, DAR_STOP, SRC + 1, DST + 3, INCSRC | INCTRG | WIDTH4 | BURST8 | 16);
    r.start(0, DESC);
    socDmaPeriodic(r.dma);
    EXPECT_TRUE(r.same(SRC + 1, DST + 3, 16));
    EXPECT_EQ(r.byte(DST + 19), 0);
}

TEST(PxaDmaDeath, MisprogrammedBurstsStopTheEmulation)
{
    // The statement runs in a child process, so the emulator can exit without ending the test
    // program. The command has no width, so no piece size can be chosen.
    EXPECT_DEATH(
        {
            DmaRig r;
            r.descriptor(DESC, DAR_STOP, SRC, DST, INCSRC | INCTRG | BURST8 | 8);
            r.start(0, DESC);
            socDmaPeriodic(r.dma);
        },
        "^DMA is on but WIDTH is misprogrammed\n$");
    // 6 bytes cannot be split into whole 4-byte pieces.
    EXPECT_DEATH(
        {
            DmaRig r;
            r.descriptor(DESC, DAR_STOP, SRC, DST, INCSRC | INCTRG | WIDTH4 | BURST8 | 6);
            r.start(0, DESC);
            socDmaPeriodic(r.dma);
        },
        "^cannot xfer 6 bytes using 4-byte piece. Halting\n$");
    // The descriptor is well formed, but nothing accepts writes at the target address, so the
    // first 4-byte store fails.
    EXPECT_DEATH(
        {
            DmaRig r;
            r.descriptor(DESC, DAR_STOP, SRC, 0x30000000, INCSRC | INCTRG | WIDTH4 | BURST8 | 8);
            r.start(0, DESC);
            socDmaPeriodic(r.dma);
        },
        "^Memory write of 4 bytes to PA 0x30000000 fails\n$");
}

}  // namespace
