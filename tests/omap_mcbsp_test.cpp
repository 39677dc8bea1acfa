// The three OMAP McBSP ports in the assembled SoC: their register files,
// the accesses they take, the modes that stop the emulation, and the DMA
// requests of a port held in reset, seen by DMA channels synchronised on
// them.
#include "omap_DMA.h"
#include "omap_IC.h"
#include "omap_McBSP.h"
#include "omap_harness.h"

#include <gtest/gtest.h>

using testing::internal::CaptureStderr;
using testing::internal::GetCapturedStderr;

namespace {

constexpr uint32_t kBase[3] = {0xE1011800, 0xFFFB1000, 0xE1017000};
constexpr uint8_t kDmaTx[3] = {DMA_REQ_McBSP_1_TX, DMA_REQ_McBSP_2_TX, DMA_REQ_McBSP_3_TX};

constexpr uint32_t DRR2 = 0x00, DRR1 = 0x02, DXR2 = 0x04, DXR1 = 0x06, SPCR2 = 0x08, SPCR1 = 0x0A, RCR2 = 0x0C,
                   RCR1 = 0x0E, XCR2 = 0x10, XCR1 = 0x12, SRGR2 = 0x14, SRGR1 = 0x16, MCR2 = 0x18, MCR1 = 0x1A,
                   PCR = 0x24;
// RCERA, RCERB, XCERA, XCERB, then RCERC-RCERH and XCERC-XCERH in pairs.
constexpr uint32_t kCer[16] = {0x1C, 0x1E, 0x20, 0x22, 0x26, 0x28, 0x2A, 0x2C,
                               0x2E, 0x30, 0x32, 0x34, 0x36, 0x38, 0x3A, 0x3C};

// DMA channel registers
constexpr uint32_t CSDP = 0x00, CCR = 0x02, CSR = 0x06, CSSA_L = 0x08, CSSA_U = 0x0A, CDSA_L = 0x0C, CDSA_U = 0x0E,
                   CEN = 0x10, CFN = 0x12;
constexpr uint32_t CCR_EN = 1u << 7, CSR_SYNC = 1u << 6;

struct McBspRig {
    OmapRig r;

    explicit McBspRig(const std::string& guest = "") : r(guest) {}
    uint32_t rd(unsigned port, uint32_t off) { return r.rd(kBase[port] + off, 2); }
    void wr(unsigned port, uint32_t off, uint32_t v, uint8_t size = 2) { r.wr(kBase[port] + off, v, size); }
    bool tryAccess(unsigned port, uint32_t off, uint8_t size, bool write, uint32_t v = 0)
    {
        return r.tryAccess(kBase[port] + off, size, write, &v);
    }

    // DMA channel `ch` waits for request `req`, an element at a time.
    void channelOn(unsigned ch, uint8_t req)
    {
        const uint32_t c = OMAP_DMA_CHS_BASE + 0x40 * ch;
        for (auto [off, v] : {std::pair{CSDP, 1u}, {CSSA_L, 0x100u}, {CSSA_U, RAM_BASE >> 16}, {CDSA_L, 0x200u},
                              {CDSA_U, RAM_BASE >> 16}, {CEN, 1u}, {CFN, 0xFFFFu}, {CCR, CCR_EN | req}})
            r.wr(c + off, v, 2);
    }
    // Whether channel `ch` found its request at the last DMA step.
    bool channelSawRequest(unsigned ch) { return r.rd(OMAP_DMA_CHS_BASE + 0x40 * ch + CSR, 2) & CSR_SYNC; }
    // Channels 0-5 on the TX and RX requests of McBSP1, McBSP2, McBSP3.
    void channelsOnAllPorts()
    {
        for (unsigned port = 0; port < 3; port++) {
            channelOn(2 * port, kDmaTx[port]);
            channelOn(2 * port + 1, uint8_t(kDmaTx[port] + 1));
        }
    }
};

TEST(OmapMcBsp, RegistersKeepTheirWritableBits)
{
    McBspRig m;
    const struct {
        uint32_t off, written, read;
    } regs[] = {
        {SPCR2, 0xFFFF, 0x03F9}, {SPCR1, 0x7FFF, 0x78B9}, {RCR2, 0xFFFF, 0xFFFF}, {RCR1, 0xFFFF, 0x7FE0},
        {XCR2, 0xFFFF, 0xFFFF},  {XCR1, 0xFFFF, 0x7FE0},  {SRGR2, 0xFFFF, 0xFFFF}, {SRGR1, 0xFFFF, 0xFFFF},
        {MCR2, 0xFFFC, 0x03FC},  {MCR1, 0xFFFE, 0x03FC},  {PCR, 0xFFFF, 0x7FFF},
    };
    for (unsigned port = 0; port < 3; port++) {
        for (const auto& g : regs) {
            EXPECT_EQ(m.rd(port, g.off), 0u) << "reset, port " << port << std::hex << " at " << g.off;
            m.wr(port, g.off, g.written);
            EXPECT_EQ(m.rd(port, g.off), g.read) << "port " << port << std::hex << " at " << g.off;
        }
        // Sixteen channel-enable registers of their own.
        for (unsigned i = 0; i < 16; i++)
            m.wr(port, kCer[i], i << 12 | 0xA50u | port);
        for (unsigned i = 0; i < 16; i++)
            EXPECT_EQ(m.rd(port, kCer[i]), i << 12 | 0xA50u | port) << "port " << port << std::hex << " at " << kCer[i];
    }
    EXPECT_EQ(m.rd(1, SPCR2), 0x03F9u) << "the ports are separate";
}

TEST(OmapMcBsp, DataRegistersAndAccessSizes)
{
    McBspRig m;
    m.wr(0, DXR2, 0x1234);
    m.wr(0, DXR1, 0x5678);
    EXPECT_EQ(m.rd(0, DRR1), 0u) << "nothing is ever received";
    EXPECT_EQ(m.rd(0, DRR2), 0u);
    for (uint32_t off : {DXR1, DXR2, 0x3Eu})
        EXPECT_FALSE(m.tryAccess(0, off, 2, false)) << std::hex << off;
    for (uint32_t off : {DRR1, DRR2, 0x3Eu})
        EXPECT_FALSE(m.tryAccess(0, off, 2, true)) << std::hex << off;

    // A word write writes its low half.
    m.wr(2, XCR2, 0x12345678, 4);
    EXPECT_EQ(m.rd(2, XCR2), 0x5678u);
    CaptureStderr();
    EXPECT_FALSE(m.tryAccess(2, XCR2, 4, false));
    EXPECT_FALSE(m.tryAccess(1, SPCR1, 1, true));
    EXPECT_EQ(GetCapturedStderr(), "omapMcBspPrvMemAccessF: Unexpected read of 4 bytes to 0xe1017010\n"
                                   "omapMcBspPrvMemAccessF: Unexpected write of 1 bytes to 0xfffb100a\n");
}

// A word in DXR1 shows the transmitter busy; the next SPCR2 write takes the
// two status bits away again.
TEST(OmapMcBsp, TransmitWriteSetsTheTransmitterStatus)
{
    McBspRig m;
    m.wr(1, SPCR2, 0x0001);
    m.wr(1, DXR1, 0xAAAA);
    EXPECT_EQ(m.rd(1, SPCR2), 0x0005u);
    m.wr(1, SPCR2, 0x0007);
    EXPECT_EQ(m.rd(1, SPCR2), 0x0001u);
    m.wr(1, DXR2, 0xBBBB);
    EXPECT_EQ(m.rd(1, SPCR2), 0x0001u) << "only DXR1 counts";
}

TEST(OmapMcBspDeathTest, ASecondPortAtATakenAddressAborts)
{
    McBspRig m;
    EXPECT_DEATH(omapMcBspInit(m.r.soc->mem, m.r.soc->ic, m.r.soc->dma, kBase[1], 4, 5, 16, 17),
                 "cannot add McBSP @ 0xfffb1000 to MEM\n");
}

TEST(OmapMcBspDeathTest, UnmodelledModesStopTheEmulation)
{
    EXPECT_DEATH(McBspRig().wr(0, SPCR1, 0x8000), "loopback not supported\n");
    EXPECT_DEATH(McBspRig().wr(1, MCR2, 0x0002), "multichannel TX mode not supported\n");
    EXPECT_DEATH(McBspRig().wr(2, MCR1, 0x0001), "multichannel RX mode not supported\n");
    McBspRig m;
    m.wr(2, MCR1, 0x0002);  // only bit 0 selects multichannel receive
    EXPECT_EQ(m.rd(2, MCR1), 0x0000u);
}

// Every port starts with both halves in reset, so its first step raises both
// requests; a port taken out of reset raises none, and what it raised stays.
TEST(OmapMcBsp, PortsInResetRaiseTheirDmaRequests)
{
    McBspRig m;
    m.channelsOnAllPorts();
    socDmaPeriodic(m.r.soc->dma);
    for (unsigned ch = 0; ch < 6; ch++)
        EXPECT_FALSE(m.channelSawRequest(ch)) << ch;
    for (OmapMcBsp* sp : m.r.soc->mcbsp)
        omapMcBspPeriodic(sp);
    socDmaPeriodic(m.r.soc->dma);
    for (unsigned ch = 0; ch < 6; ch++)
        EXPECT_TRUE(m.channelSawRequest(ch)) << ch;
    // The ports keep their interrupt numbers but raise nothing.
    EXPECT_EQ(m.r.itr1() & (1u << OMAP_I_McBSP_2_TX | 1u << OMAP_I_McBSP_2_RX), 0u);
    EXPECT_EQ(m.r.itr2() >> (OMAP_I_McBSP_3_TX - 32) & 0xF, 0u) << "McBSP3 and McBSP1";

    McBspRig out;
    out.channelsOnAllPorts();
    out.wr(1, SPCR1, 0x0001);  // McBSP2 receiver
    out.wr(2, SPCR2, 0x0001);  // McBSP3 transmitter
    for (OmapMcBsp* sp : out.r.soc->mcbsp)
        omapMcBspPeriodic(sp);
    socDmaPeriodic(out.r.soc->dma);
    const bool want[6] = {true, true, true, false, false, true};
    for (unsigned ch = 0; ch < 6; ch++)
        EXPECT_EQ(out.channelSawRequest(ch), want[ch]) << ch;

    out.wr(0, SPCR1, 0x0001);
    out.wr(0, SPCR2, 0x0001);
    omapMcBspPeriodic(out.r.soc->mcbsp[0]);
    socDmaPeriodic(out.r.soc->dma);
    EXPECT_TRUE(out.channelSawRequest(0) && out.channelSawRequest(1)) << "requests raised before stay";
}

// The ports step every 16384 turns, after that turn's DMA step: the DMA sees
// their requests first at turn 16384 + 1024.
TEST(OmapMcBsp, RunLoopStepsThePortsEvery16384Turns)
{
    McBspRig m("pxa_count");
    m.channelOn(0, DMA_REQ_McBSP_2_TX);
    unsigned wrong = 0;
    m.r.runUntil(20000, [&](uint32_t n) {
        wrong += m.channelSawRequest(0) != (n >= 16384 + 1024);
        return n == 19000;
    });
    EXPECT_EQ(wrong, 0u);
}

}  // namespace
