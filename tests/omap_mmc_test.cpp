// The OMAP MMC host in the SoC on the null board, with an SD card over an
// in-memory image: register pokes as a driver makes them. A second card over
// the same image, given the same commands, says what the host should have
// received.
#include "omap_DMA.h"
#include "omap_IC.h"
#include "omap_MMC.h"
#include "omap_harness.h"
#include "sd_image.h"
#include "vSD.h"

#include <cstring>
#include <gtest/gtest.h>
#include <string>
#include <utility>
#include <vector>

using testing::internal::CaptureStderr;
using testing::internal::GetCapturedStderr;

namespace {

constexpr uint32_t SECTOR = MemSdImage::SECTOR;

// Register offsets
constexpr uint32_t CMD = 0x00, ARGL = 0x04, ARGH = 0x08, CON = 0x0C, STAT = 0x10, IE = 0x14, CTO = 0x18,
                   DTO = 0x1C, DATA = 0x20, BLEN = 0x24, NBLK = 0x28, BUF = 0x2C, SPI = 0x30, SDIO = 0x34,
                   SYST = 0x38, REV = 0x3C;
constexpr uint32_t RSP(unsigned n) { return 0x40 + 4 * n; }
// MMC_CMD
constexpr uint32_t R(unsigned type) { return type << 8; }
constexpr uint32_t BUSY = 1u << 11, ADTC = 3u << 12, READ = 1u << 15;
// MMC_STAT
constexpr uint32_t EOC = 1u << 0, CB = 1u << 2, BRS = 1u << 3, EOFB = 1u << 4, DTO_ERR = 1u << 5,
                   DCRC = 1u << 6, CTO_ERR = 1u << 7, CCRC = 1u << 8, OCRB = 1u << 12;

constexpr uint32_t RCA = 3;  // what the card model publishes

// MMC_BUF
constexpr uint32_t RXDE = 1u << 15, TXDE = 1u << 7;
constexpr uint32_t AFL(unsigned level) { return level << 8; }

// DMA channel registers and fields
constexpr uint32_t CSDP = 0x00, CCR = 0x02, CSR = 0x06, CSSA_L = 0x08, CSSA_U = 0x0A, CDSA_L = 0x0C, CDSA_U = 0x0E,
                   CEN = 0x10, CFN = 0x12;
constexpr uint32_t CSDP_16BIT = 1, CCR_FS = 1u << 5, CCR_EN = 1u << 7, CCR_SRC_INC = 1u << 12,
                   CCR_DST_INC = 1u << 14, CSR_SYNC = 1u << 6;
constexpr uint32_t DMA_BUF = RAM_BASE + 0x4000;

struct MmcRig {
    MemSdImage image;
    SoC* soc;
    VSD* twin = nullptr;  // the oracle

    explicit MmcRig(bool card = true, uint32_t sectors = 64) : image(sectors)
    {
        gSdImage = &image;
        soc = socInit(nullptr, nullptr, 0, card ? sectors : 0, memSdImageR, memSdImageW, nullptr, -1, 0);
        if (card)
            twin = vsdInit(memSdImageR, memSdImageW, sectors);
    }

    uint32_t rd(uint32_t off, uint8_t size = 2) { return harnessRead(soc->mem, OMAP_MMC_BASE + off, size); }
    void wr(uint32_t off, uint32_t v, uint8_t size = 2) { harnessWrite(soc->mem, OMAP_MMC_BASE + off, v, size); }
    bool tryAccess(uint32_t off, uint8_t size, bool write, uint32_t v = 0)
    {
        return harnessTryAccess(soc->mem, OMAP_MMC_BASE + off, size, write, &v);
    }

    // Sends a command; returns MMC_STAT.
    uint32_t cmd(uint32_t index, uint32_t arg, uint32_t bits)
    {
        wr(ARGL, arg & 0xFFFF);
        wr(ARGH, arg >> 16);
        wr(CMD, index | bits);
        return rd(STAT);
    }
    // The same command to the twin card: its reply bytes.
    std::vector<uint8_t> twinCmd(uint32_t index, uint32_t arg)
    {
        std::vector<uint8_t> reply(17);
        vsdCommand(twin, uint8_t(index), arg, reply.data());
        return reply;
    }
    // Both cards get the command; the host's RSP7 and RSP6 must hold the 48-bit
    // reply's payload. Returns MMC_STAT.
    uint32_t cmd48(uint32_t index, uint32_t arg, uint32_t bits)
    {
        const std::vector<uint8_t> want = twinCmd(index, arg);
        const uint32_t stat = cmd(index, arg, bits);
        EXPECT_EQ(rd(RSP(7)), uint32_t(want[1] << 8 | want[2])) << "CMD" << index;
        EXPECT_EQ(rd(RSP(6)), uint32_t(want[3] << 8 | want[4])) << "CMD" << index;
        return stat;
    }
    uint32_t payload48() { return rd(RSP(7)) << 16 | rd(RSP(6)); }

    // CMD0, CMD8 and ACMD41 until the card has powered up.
    void initToReady()
    {
        cmd48(0, 0, R(0));
        cmd48(8, 0x1AA, R(1));
        for (int tries = 0;; tries++) {
            ASSERT_LT(tries, 50) << "the card never powered up";
            cmd48(55, 0, R(1));
            if (!(cmd48(41, 0x00FF8000, R(3)) & OCRB))
                break;
        }
    }
    // Identified, up to the stand-by state.
    void initToStandby()
    {
        initToReady();
        twinCmd(2, 0);
        cmd(2, 0, R(2));
        cmd48(3, 0, R(6));
        ASSERT_EQ(payload48() >> 16, RCA);
    }
    // Selected: the transfer state.
    void initCard()
    {
        initToStandby();
        cmd48(7, RCA << 16, R(1) | BUSY);
    }

    uint32_t dataCmd(uint32_t index, uint32_t sector, uint32_t blocks, bool read, uint32_t blkLen = SECTOR)
    {
        wr(BLEN, blkLen - 1);
        wr(NBLK, blocks - 1);
        return cmd(index, sector * SECTOR, R(1) | ADTC | (read ? READ : 0));
    }
    std::vector<uint8_t> readData(size_t bytes)
    {
        std::vector<uint8_t> out;
        for (size_t i = 0; i < bytes; i += 2) {
            const uint32_t v = rd(DATA, i % 4 ? 2 : 4);
            EXPECT_EQ(v >> 16, 0u);
            out.push_back(uint8_t(v));
            out.push_back(uint8_t(v >> 8));
        }
        return out;
    }
    void writeData(const std::vector<uint8_t>& data)
    {
        for (size_t i = 0; i < data.size(); i += 2)
            wr(DATA, 0xA5A50000 | data[i] | data[i + 1] << 8, i % 4 ? 2 : 4);
    }
    // DMA channel 0 between MMC_DATA and DMA_BUF, synchronised on the host's
    // request for the direction, a frame of `frameBytes` per request.
    void dmaChannel(bool read, uint32_t frameBytes, uint32_t frames)
    {
        const uint32_t data = OMAP_MMC_BASE + DATA;
        const uint32_t src = read ? data : DMA_BUF, dst = read ? DMA_BUF : data;
        const uint32_t ccr = CCR_EN | CCR_FS | (read ? DMA_REQ_MMC_RX | CCR_DST_INC : DMA_REQ_MMC_TX | CCR_SRC_INC);
        for (auto [off, v] : {std::pair{CSDP, CSDP_16BIT}, {CSSA_L, src & 0xFFFF}, {CSSA_U, src >> 16},
                              {CDSA_L, dst & 0xFFFF}, {CDSA_U, dst >> 16}, {CEN, frameBytes / 2}, {CFN, frames},
                              {CCR, ccr}})
            harnessWrite(soc->mem, OMAP_DMA_CHS_BASE + off, v, 2);
    }
    // One DMA step; whether channel 0 found its request up.
    bool dmaStep()
    {
        socDmaPeriodic(soc->dma);
        return harnessRead(soc->mem, OMAP_DMA_CHS_BASE + CSR, 2) & CSR_SYNC;
    }
    uint8_t* ram(uint32_t pa) { return reinterpret_cast<uint8_t*>(soc->ram->buf) + (pa - RAM_BASE); }

    std::vector<uint8_t> sectors(uint32_t first, uint32_t n) { return image.sectors(first, n); }
    // The host's interrupt line, seen through a level-sensitive level-2
    // source.
    bool irq() { return harnessRead(soc->mem, IC2 + IC_ITR) >> (OMAP_I_MMC - 32) & 1; }
    void levelSensitiveIrq() { harnessWrite(soc->mem, IC2 + IC_ILR0 + 4 * (OMAP_I_MMC - 32), 2); }
};

TEST(OmapMmc, ResetValuesAndRegisterMasks)
{
    MmcRig r(false);
    EXPECT_EQ(r.rd(SYST), 0x2000u);
    EXPECT_EQ(r.rd(REV), 0x28u);
    for (uint32_t off : {CMD, ARGL, ARGH, CON, STAT, IE, CTO, DTO, BLEN, NBLK, BUF, SPI, SDIO, RSP(0), RSP(7)})
        EXPECT_EQ(r.rd(off), 0u) << std::hex << off;

    const struct {
        uint32_t off, written, read;
    } stored[] = {
        {CON, 0xFFFF, 0xB8FF},  {IE, 0xFFFF, 0x7DFD},   {CTO, 0xFFFF, 0xFF},      {DTO, 0xFFFF, 0xFFFF},
        {BUF, 0xFFFF, 0x9F9F},  {SPI, 0x7FFF, 0x4F3F},  {SDIO, 0xFFFF, 0x2020},   {SYST, 0xFFFF, 0x7FFE},
        {BLEN, 0x1FF, 0x1FF},   {BLEN, 0xFFFF, 0x7FF},  {NBLK, 0x12345, 0x345},   {ARGL, 0x12345678, 0x5678},
        {ARGH, 0xABCDEF01, 0xEF01},
    };
    for (const auto& s : stored) {
        r.wr(s.off, s.written, 4);
        EXPECT_EQ(r.rd(s.off, 4), s.read) << std::hex << s.off;
    }
    // Both halves of the argument reach the card.
    CaptureStderr();
    r.wr(CMD, 0);
    EXPECT_EQ(GetCapturedStderr(), "MMC CMD 0(0xef015678) -> 0, 00 00 00 00 00 00\n");
    // Status bits 1, 9 and 15 are never set; the others clear when written 1.
    r.wr(STAT, 0xFFFF);
    EXPECT_EQ(r.rd(STAT), 0u);
}

TEST(OmapMmc, AccessesOfOtherSizesOrAddressesFail)
{
    MmcRig r(false);
    EXPECT_FALSE(r.tryAccess(REV, 2, true)) << "revision is read-only";
    for (unsigned n = 0; n < 8; n++)
        EXPECT_FALSE(r.tryAccess(RSP(n), 4, true)) << "RSP" << n;
    CaptureStderr();
    EXPECT_FALSE(r.tryAccess(STAT, 1, false));
    EXPECT_FALSE(r.tryAccess(CON + 2, 2, true));
    EXPECT_EQ(GetCapturedStderr(), "omapMmcPrvMemAccessF: Unexpected read of 1 bytes to 0xfffb7810\n"
                                   "omapMmcPrvMemAccessF: Unexpected write of 2 bytes to 0xfffb780e\n");
}

// Every reply kind against every response type, with the card's answers to
// CMD0 (none), CMD8 (48 bits), CMD7 (48 bits and busy) and CMD9 (136 bits);
// an empty slot never answers.
TEST(OmapMmc, ReplyKindsAgainstResponseTypes)
{
    enum Reply { NONE, B48, B48_BUSY, B136 };
    const struct {
        uint32_t bits;
        uint32_t stat[4];  // for NONE, B48, B48_BUSY, B136
    } cases[] = {
        {R(0), {EOC, EOC | CCRC, EOC | CCRC, EOC | CCRC}},
        {R(1), {EOC | CCRC, EOC, EOC | CCRC, EOC | CCRC}},
        {R(1) | BUSY, {EOC | CB | EOFB | CCRC, EOC | CB | EOFB | CCRC, EOC | CB | EOFB, EOC | CB | EOFB | CCRC}},
        {R(2), {EOC | CTO_ERR, EOC | CCRC, EOC | CCRC, EOC}},
        {R(3), {EOC | CTO_ERR, EOC, EOC | CCRC, EOC | CCRC}},
        {R(6), {EOC | CTO_ERR, EOC, EOC | CCRC, EOC | CCRC}},
        {R(4), {EOC | CTO_ERR, EOC | CCRC, EOC | CCRC, EOC | CCRC}},
        {R(7), {EOC | CTO_ERR, EOC | CCRC, EOC | CCRC, EOC | CCRC}},
    };
    for (const auto& c : cases) {
        const bool unsupported = c.bits == R(4) || c.bits == R(7);
        const std::string warning = unsupported ? "reply type " + std::to_string(c.bits >> 8) + " unsupported\n" : "";
        for (int kind = NONE; kind <= B136; kind++) {
            MmcRig r;
            if (kind == B48_BUSY || kind == B136)
                r.initToStandby();  // where CMD7 and CMD9 answer
            const uint32_t index = kind == NONE ? 0 : kind == B48 ? 8 : kind == B48_BUSY ? 7 : 9;
            const uint32_t arg = kind == B48 ? 0x1AA : kind == NONE ? 0 : RCA << 16;
            r.wr(STAT, 0xFFFF);
            CaptureStderr();
            EXPECT_EQ(r.cmd(index, arg, c.bits), c.stat[kind]) << std::hex << c.bits << " CMD" << std::dec << index;
            EXPECT_EQ(GetCapturedStderr().substr(0, warning.size()), warning);
        }
    }
    MmcRig empty(false);
    EXPECT_EQ(empty.cmd(8, 0x1AA, R(1)), EOC | CCRC);
    EXPECT_EQ(empty.cmd(2, 0, R(2)), EOC | CTO_ERR);
}

// The card's replies land in RSP0-RSP7 as it gave them; while the card is
// powering up, ACMD41 sets OCRB with CCRC.
TEST(OmapMmc, ResponsesHoldTheCardsReplies)
{
    MmcRig r;
    CaptureStderr();
    r.cmd48(0, 0, R(0));
    EXPECT_EQ(r.cmd48(8, 0x1AA, R(1)), EOC);
    EXPECT_EQ(GetCapturedStderr().substr(0, 48), "MMC CMD 0(0x00000000) -> 0, 00 00 00 00 00 00\nMM");
    unsigned busy = 0;
    for (;;) {
        ASSERT_LT(busy, 50u);
        EXPECT_EQ(r.cmd48(55, 0, R(1)), EOC);
        const uint32_t stat = r.cmd48(41, 0x00FF8000, R(3));
        if (r.payload48() >> 31) {
            EXPECT_EQ(stat, EOC) << "powered up";
            break;
        }
        EXPECT_EQ(stat, EOC | OCRB | CCRC) << "still busy";
        busy++;
    }
    EXPECT_GT(busy, 0u);
    EXPECT_EQ(r.cmd(41, 0x00FF8000, R(3)) & OCRB, 0u) << "not an application command now";

    // CMD2 gives the CID and CMD9 the CSD: RSP7 holds reply bytes 0 and 1,
    // RSP0 bytes 14 and 15.
    auto expectR2 = [&](uint32_t index, uint32_t arg) {
        const std::vector<uint8_t> want = r.twinCmd(index, arg);
        EXPECT_EQ(r.cmd(index, arg, R(2)), EOC) << "CMD" << index;
        for (unsigned n = 0; n < 8; n++)
            EXPECT_EQ(r.rd(RSP(n)), uint32_t(want[14 - 2 * n] << 8 | want[15 - 2 * n]))
                << "CMD" << index << " RSP" << n;
        return want;
    };
    expectR2(2, 0);
    r.cmd48(3, 0, R(6));
    const std::vector<uint8_t> csd = expectR2(9, RCA << 16);
    // A command without reply leaves the responses as they were.
    r.cmd(0, 0, R(0));
    EXPECT_EQ(r.rd(RSP(0)), uint32_t(csd[14] << 8 | csd[15]));
}

TEST(OmapMmc, CpuReadsBlocksInLittleEndianPairs)
{
    MmcRig r;
    r.initCard();
    EXPECT_EQ(r.dataCmd(17, 5, 1, true), EOC);
    EXPECT_EQ(r.rd(NBLK), 0u);
    const std::vector<uint8_t> first = r.readData(SECTOR - 2);
    EXPECT_EQ(r.rd(STAT) & BRS, 0u) << "a halfword is still buffered";
    const std::vector<uint8_t> last = r.readData(2);
    EXPECT_EQ(r.rd(STAT), EOC | BRS);
    std::vector<uint8_t> got = first;
    got.insert(got.end(), last.begin(), last.end());
    EXPECT_EQ(got, r.sectors(5, 1));

    // Three blocks of a multiple-block read, then the stop.
    r.wr(STAT, 0xFFFF);
    EXPECT_EQ(r.dataCmd(18, 1, 3, true), EOC);
    EXPECT_EQ(r.rd(NBLK), 1u) << "two blocks still to fetch";
    EXPECT_EQ(r.readData(3 * SECTOR), r.sectors(1, 3));
    EXPECT_EQ(r.rd(STAT), EOC | BRS);
    EXPECT_EQ(r.cmd(12, 0, R(1)), EOC);
}

// The image holds what the guest wrote; BRS comes once the card has the last
// block.
TEST(OmapMmc, CpuWritesReachTheImage)
{
    MmcRig r;
    r.initCard();
    const std::vector<uint8_t> one = sdTestPattern(SECTOR, 3), three = sdTestPattern(3 * SECTOR, 9);
    EXPECT_EQ(r.dataCmd(24, 7, 1, false), EOC);
    r.writeData(one);
    EXPECT_EQ(r.rd(STAT), EOC | BRS);
    EXPECT_EQ(r.sectors(7, 1), one);

    r.wr(STAT, 0xFFFF);
    r.dataCmd(25, 10, 3, false);
    r.writeData({three.begin(), three.begin() + 2 * SECTOR});
    EXPECT_EQ(r.rd(STAT), EOC) << "a block still to come";
    r.writeData({three.begin() + 2 * SECTOR, three.end()});
    EXPECT_EQ(r.rd(STAT), EOC | BRS);
    r.cmd(12, 0, R(1));
    EXPECT_EQ(r.sectors(10, 3), three);
    EXPECT_EQ(r.sectors(13, 1), std::vector<uint8_t>(r.image.sector(13), r.image.sector(14)))
        << "nothing beyond";
}

TEST(OmapMmc, BlocksTheCardCannotMoveSetDataErrors)
{
    MmcRig r;
    r.initCard();
    r.image.failing = {4, 6};
    EXPECT_EQ(r.dataCmd(17, 4, 1, true), EOC | DCRC) << "nothing buffered";
    r.cmd(12, 0, R(1));

    const std::vector<uint8_t> before = r.sectors(6, 1);
    r.wr(STAT, 0xFFFF);
    r.dataCmd(24, 6, 1, false);
    r.writeData(sdTestPattern(SECTOR, 1));
    EXPECT_EQ(r.rd(STAT), EOC | DTO_ERR) << "the block stays in the buffer";
    EXPECT_EQ(r.sectors(6, 1), before);

    MmcRig empty(false);
    EXPECT_EQ(empty.dataCmd(17, 0, 1, true), EOC | CCRC | DCRC) << "an empty slot gives no data";
}

TEST(OmapMmc, InterruptFollowsStatusAndEnables)
{
    MmcRig r;
    r.levelSensitiveIrq();
    r.cmd(0, 0, R(0));
    EXPECT_FALSE(r.irq()) << "nothing enabled";
    r.wr(IE, EOC);
    EXPECT_TRUE(r.irq());
    r.wr(STAT, CCRC);
    EXPECT_TRUE(r.irq()) << "EOC still set";
    r.wr(STAT, EOC);
    EXPECT_FALSE(r.irq());
    r.wr(IE, BRS);
    r.initCard();
    EXPECT_FALSE(r.irq());
    r.dataCmd(17, 0, 1, true);
    r.readData(SECTOR);
    EXPECT_TRUE(r.irq()) << "end of the transfer";
    r.wr(IE, 0);
    EXPECT_FALSE(r.irq());
}

// The receive request is up while the buffer holds more bytes than the
// almost-full level, the transmit request while it has room for more than
// the almost-empty level; each only with its DMA enable and during a
// transfer in its direction.
TEST(OmapMmc, DmaRequestsFollowTheBufferLevels)
{
    const struct {
        bool read;
        uint32_t buf;
        uint32_t moved;  // bytes the CPU moved first
        bool request;
    } cases[] = {
        {true, RXDE, 0, true},           {true, RXDE, SECTOR - 2, true},  {true, RXDE | AFL(1), SECTOR - 2, true},
        {true, RXDE | AFL(2), SECTOR - 2, false}, {true, 0, 0, false},    {true, TXDE | 0x1F00, 0, false},
        {false, TXDE, 0, true},          {false, TXDE | 0x1F, SECTOR - 32, true},
        {false, TXDE | 0x1F, SECTOR - 30, false}, {false, RXDE, 0, false},
    };
    for (const auto& c : cases) {
        MmcRig r;
        r.initCard();
        r.wr(BUF, c.buf);
        r.dmaChannel(c.read, 2, 1);
        EXPECT_FALSE(r.dmaStep()) << "no transfer yet";
        r.dataCmd(c.read ? 17 : 24, 2, 1, c.read);
        if (c.read)
            r.readData(c.moved);
        else
            r.writeData(sdTestPattern(c.moved, 0));
        EXPECT_EQ(r.dmaStep(), c.request) << (c.read ? "read" : "write") << std::hex << " BUF " << c.buf << std::dec
                                          << " after " << c.moved << " bytes";
    }
}

// Frame-synchronised channels move a block per request, the first read block
// as soon as the command has fetched it.
TEST(OmapMmc, DmaMovesWholeBlocks)
{
    MmcRig r;
    r.initCard();
    r.wr(BUF, RXDE);
    r.dmaChannel(true, SECTOR, 3);
    r.dataCmd(18, 4, 3, true);
    for (int i = 0; i < 3; i++)
        EXPECT_TRUE(r.dmaStep()) << "block " << i;
    EXPECT_EQ(r.rd(STAT), EOC | BRS);
    r.dmaChannel(true, SECTOR, 1);
    EXPECT_FALSE(r.dmaStep()) << "the transfer is over";
    EXPECT_EQ(std::vector<uint8_t>(r.ram(DMA_BUF), r.ram(DMA_BUF) + 3 * SECTOR), r.sectors(4, 3));
    r.cmd(12, 0, R(1));

    const std::vector<uint8_t> data = sdTestPattern(2 * SECTOR, 5);
    memcpy(r.ram(DMA_BUF), data.data(), data.size());
    r.wr(STAT, 0xFFFF);
    r.wr(BUF, TXDE);
    r.dmaChannel(false, SECTOR / 2, 4);
    r.dataCmd(25, 20, 2, false);
    for (int i = 0; i < 4; i++)
        EXPECT_TRUE(r.dmaStep()) << "half block " << i;
    EXPECT_EQ(r.rd(STAT), EOC | BRS);
    r.dmaChannel(false, SECTOR, 1);
    EXPECT_FALSE(r.dmaStep()) << "the transfer is over";
    r.cmd(12, 0, R(1));
    EXPECT_EQ(r.sectors(20, 2), data);
}

TEST(OmapMmcDeathTest, ASecondHostAtTheTakenAddressAborts)
{
    MmcRig r(false);
    EXPECT_DEATH(omapMmcInit(r.soc->mem, r.soc->ic, r.soc->dma), "cannot add MMC to MEM\n");
}

TEST(OmapMmcDeathTest, GuestErrorsStopTheEmulation)
{
    const struct {
        const char* name;
        void (*run)(MmcRig& r);
        const char* line;
    } cases[] = {
        {"read of an empty buffer", [](MmcRig& r) { r.rd(DATA); }, "FIFO R when buffer has 0 bytes\n"},
        {"write without room",
         [](MmcRig& r) {
             r.wr(BLEN, 2);
             r.wr(DATA, 1);
             r.wr(DATA, 2);
         },
         "FIFO W when buffer has 2 bytes of a 3 byte block\n"},
        {"a full buffer without a transfer",
         [](MmcRig& r) {
             r.wr(BLEN, 1);
             r.wr(DATA, 1);
         },
         "data xfer cannot advance if there isn't one going on"},
        {"a read command with data still buffered",
         [](MmcRig& r) {
             r.initCard();
             r.dataCmd(17, 0, 1, true);
             r.dataCmd(17, 1, 1, true);
         },
         "advancing read while fifo contains data is wrong\n"},
        {"a written halfword read back",
         [](MmcRig& r) {
             r.initCard();
             r.dataCmd(24, 0, 1, false);
             r.wr(DATA, 1);
             r.rd(DATA);
         },
         "advancing write while fifo lacks enough data is wrong\n"},
        {"an SPI transfer", [](MmcRig& r) { r.wr(SPI, 0x8000); }, "MMC SPI XFER\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_DEATH(
            {
                MmcRig r;
                c.run(r);
            },
            c.line);
    }
}

}  // namespace
