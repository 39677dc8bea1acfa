// The PXA MMC host in the SoC on the null board, with an SD card over an
// in-memory image: register pokes as a driver makes them, and DMA steps by
// hand.
#include "pxa_DMA.h"
#include "pxa_IC.h"
#include "pxa_MMC.h"
#include "pxa_harness.h"
#include "sd_image.h"

#include "RAM.h"
#include "mem.h"

#include <algorithm>
#include <cstring>
#include <functional>
#include <gtest/gtest.h>
#include <string>
#include <vector>

using testing::internal::CaptureStderr;
using testing::internal::GetCapturedStderr;

namespace {

constexpr uint32_t SECTOR = 512;

// Register offsets
constexpr uint32_t STRPCL = 0x00, STAT = 0x04, CLKRT = 0x08, SPI = 0x0C, CMDAT = 0x10, RESTO = 0x14, RDTO = 0x18,
                   BLKLEN = 0x1C, NOB = 0x20, PRTBUF = 0x24, I_MASK = 0x28, I_REG = 0x2C, CMD = 0x30, ARGH = 0x34,
                   ARGL = 0x38, RES = 0x3C, RXFIFO = 0x40, TXFIFO = 0x44;
// STAT
constexpr uint32_t READ_TIME_OUT = 1u << 0, TIME_OUT_RESPONSE = 1u << 1, CRC_WRITE_ERROR = 1u << 2,
                   CRC_READ_ERROR = 1u << 3, RES_CRC_ERR = 1u << 5, XMIT_FIFO_EMPTY = 1u << 6,
                   RECV_FIFO_FULL = 1u << 7, CLK_EN = 1u << 8, DATA_TRAN_DONE = 1u << 11, PRG_DONE = 1u << 12,
                   END_CMD_RES = 1u << 13;
// CMDAT
constexpr uint32_t R_NONE = 0, R1 = 1, R2 = 2, R3 = 3, DATA = 1u << 2, WRITE = 1u << 3, DMA_EN = 1u << 7;
// I_REG, I_MASK
constexpr uint32_t I_DATA_TRAN_DONE = 1u << 0, I_PRG_DONE = 1u << 1, I_END_CMD_RES = 1u << 2,
                   I_CLK_IS_OFF = 1u << 4, I_RX = 1u << 5, I_TX = 1u << 6, I_ALL = 0x7F;

constexpr uint32_t ICPR = PXA_IC_BASE + 0x10;
constexpr uint32_t RCA_ARG = 3u << 16;
constexpr uint32_t STATE_TRAN = 4;

// A command that ended with no reply where one was expected.
constexpr uint32_t TIMED_OUT = END_CMD_RES | PRG_DONE | CLK_EN | XMIT_FIFO_EMPTY | TIME_OUT_RESPONSE;

// DMA
constexpr unsigned CH = 3;
constexpr uint32_t DCSR_CH = PXA_DMA_BASE + 4 * CH;
constexpr uint32_t DDADR_CH = PXA_DMA_BASE + 0x200 + 16 * CH;
constexpr uint32_t DRCMR(unsigned req) { return PXA_DMA_BASE + 0x100 + 4 * req; }
constexpr uint32_t RUN = 1u << 31, REQPEND = 1u << 8, STOPPED = 1u << 3;
constexpr uint32_t INCSRC = 1u << 31, INCTRG = 1u << 30, FLOWSRC = 1u << 29, FLOWTRG = 1u << 28;
constexpr uint32_t BURST32 = 3u << 16, WIDTH1 = 1u << 14;
constexpr uint32_t DESC = RAM_BASE + 0x100, BUF = RAM_BASE + 0x1000;

struct MmcRig {
    MemSdImage image;
    SoC* soc;

    explicit MmcRig(bool card = true, uint32_t sectors = 64) : image(sectors)
    {
        gSdImage = &image;
        soc = socInit(nullptr, nullptr, 0, card ? sectors : 0, memSdImageR, memSdImageW, nullptr, -1, 0);
    }

    uint32_t rd(uint32_t off) { return pxaRead(soc, PXA_MMC_BASE + off); }
    void wr(uint32_t off, uint32_t v) { pxaWrite(soc, PXA_MMC_BASE + off, v); }
    bool tryRd(uint32_t off, uint8_t size = 4, uint32_t* v = nullptr)
    {
        uint32_t dummy = 0;
        return pxaTryAccess(soc, PXA_MMC_BASE + off, size, false, v ? v : &dummy);
    }
    bool tryWr(uint32_t off, uint32_t v, uint8_t size = 4) { return pxaTryAccess(soc, PXA_MMC_BASE + off, size, true, &v); }
    bool irq() { return pxaRead(soc, ICPR) >> PXA_I_MMC & 1; }

    // Writes the command; it runs at once when the clock is on. Returns STAT.
    uint32_t cmd(uint32_t index, uint32_t arg, uint32_t cmdat)
    {
        wr(CMD, index);
        wr(ARGH, arg >> 16);
        wr(ARGL, arg & 0xFFFF);
        wr(CMDAT, cmdat);
        return rd(STAT);
    }
    std::vector<uint32_t> res(unsigned n)
    {
        std::vector<uint32_t> v;
        for (unsigned i = 0; i < n; i++)
            v.push_back(rd(RES));
        return v;
    }
    uint32_t response48()
    {
        const std::vector<uint32_t> h = res(3);
        return h[0] << 24 | h[1] << 8 | h[2] >> 8;
    }
    uint32_t cardState()
    {
        cmd(13, RCA_ARG, R1);
        return response48() >> 9 & 0xF;
    }

    // CMD0 to CMD7 with the clock on: the card ends in the transfer state.
    void initToReady()
    {
        wr(STRPCL, 2);
        cmd(0, 0, R_NONE);
        cmd(8, 0x1AA, R1);
        for (int i = 0; i < 21; i++) {
            cmd(55, 0, R1);
            cmd(41, 0x00FF8000, R3);
        }
        ASSERT_EQ(response48() >> 31, 1u) << "card powered up";
    }
    void initCard()
    {
        initToReady();
        cmd(2, 0, R2);
        cmd(3, 0, R1);
        cmd(7, RCA_ARG, R1);
        ASSERT_EQ(cardState(), STATE_TRAN);
    }
    uint32_t dataCmd(uint32_t index, uint32_t sector, uint32_t blocks, uint32_t cmdat, uint32_t blkLen = SECTOR)
    {
        wr(BLKLEN, blkLen);
        wr(NOB, blocks);
        return cmd(index, sector * SECTOR, R1 | DATA | cmdat);
    }
    // Reads `n` FIFO bytes by CPU with accesses of 4, 2 and 1 bytes in turn.
    std::vector<uint8_t> readFifo(size_t n)
    {
        std::vector<uint8_t> out;
        for (size_t i = 0; i < n; i++) {
            const uint8_t size = uint8_t(4 >> (i % 3));
            uint32_t v = 0xFFFFFFFF;
            EXPECT_TRUE(tryRd(RXFIFO, size, &v));
            const uint32_t accessed = size == 4 ? 0xFFFFFFFF : (1u << 8 * size) - 1;
            EXPECT_EQ(v & accessed & ~0xFFu, 0u) << "one byte per access of " << int(size);
            out.push_back(uint8_t(v));
        }
        return out;
    }
    // Writes bytes by CPU with accesses of 4, 2 and 1 bytes in turn; only the
    // low byte of each is data.
    void writeFifo(const std::vector<uint8_t>& data)
    {
        for (size_t i = 0; i < data.size(); i++)
            EXPECT_TRUE(tryWr(TXFIFO, 0xA5A5A500 | data[i], uint8_t(4 >> (i % 3))));
    }
    std::vector<uint8_t> sectors(uint32_t first, uint32_t n) { return image.sectors(first, n); }

    uint8_t* ram(uint32_t pa) { return reinterpret_cast<uint8_t*>(soc->ram->buf) + (pa - RAM_BASE); }
    uint32_t& ramWord(uint32_t pa) { return soc->ram->buf[(pa - RAM_BASE) / 4]; }
};

TEST(PxaMmc, ResetValuesAndRegisterMap)
{
    MmcRig r(false);
    EXPECT_EQ(r.rd(STAT), XMIT_FIFO_EMPTY);
    EXPECT_EQ(r.rd(CMDAT), DMA_EN);
    EXPECT_EQ(r.rd(RESTO), 0x40u);
    EXPECT_EQ(r.rd(CMD), 0x40u);
    EXPECT_EQ(r.rd(I_MASK), I_ALL);
    EXPECT_EQ(r.rd(I_REG), I_CLK_IS_OFF);
    for (uint32_t off : {CLKRT, SPI, RDTO, BLKLEN, NOB, ARGH, ARGL})
        EXPECT_EQ(r.rd(off), 0u) << off;

    // Stored registers keep their field.
    const struct {
        uint32_t off, written, read;
    } stored[] = {{CLKRT, 0xFE, 6},       {SPI, 0xFF, 0xF},        {RESTO, 0xFF, 0x7F},   {RDTO, 0x12345, 0x2345},
                  {BLKLEN, 0xFFFF, 0x3FF}, {NOB, 0x12345, 0x2345},  {I_MASK, 0xFF, 0x7F},  {CMD, 0xFF, 0x7F},
                  {ARGH, 0x12345678, 0x5678}, {ARGL, 0xABCDEF01, 0xEF01}};
    for (const auto& s : stored) {
        r.wr(s.off, s.written);
        EXPECT_EQ(r.rd(s.off), s.read) << std::hex << s.off;
    }
    r.wr(STAT, 0xFFFF);  // ignored, as are I_REG writes
    r.wr(I_REG, 0xFF);
    EXPECT_EQ(r.rd(STAT), XMIT_FIFO_EMPTY);
    EXPECT_EQ(r.rd(I_REG), I_CLK_IS_OFF);
    EXPECT_TRUE(r.tryWr(PRTBUF, 1)) << "partial buffer full is taken";
    EXPECT_TRUE(r.tryWr(STRPCL, 0));

    // Write-only, read-only and unmapped registers fail.
    EXPECT_FALSE(r.tryWr(CLKRT, 7));
    EXPECT_FALSE(r.tryWr(STRPCL, 3));
    for (uint32_t off : {STRPCL, PRTBUF, TXFIFO, 0x48u, 0xFFCu})
        EXPECT_FALSE(r.tryRd(off)) << std::hex << off;
    for (uint32_t off : {RES, RXFIFO, 0x48u, 0xFFCu})
        EXPECT_FALSE(r.tryWr(off, 0)) << std::hex << off;

    // Every register but the data FIFOs takes 4-byte accesses only.
    CaptureStderr();
    EXPECT_FALSE(r.tryRd(STAT, 2));
    EXPECT_FALSE(r.tryWr(CMDAT, 0, 1));
    EXPECT_EQ(GetCapturedStderr(), "pxaMmcPrvMemAccessF: Unexpected read of 2 bytes to 0x41100004\n"
                                   "pxaMmcPrvMemAccessF: Unexpected write of 1 bytes to 0x41100010\n");
}

TEST(PxaMmc, WithoutACardCommandsTimeOut)
{
    MmcRig r(false);
    r.wr(STRPCL, 2);
    CaptureStderr();
    EXPECT_EQ(r.cmd(0, 0, R_NONE), END_CMD_RES | PRG_DONE | CLK_EN | XMIT_FIFO_EMPTY);
    EXPECT_EQ(GetCapturedStderr(), "") << "no reply was expected";

    const struct {
        uint32_t cmdat;
        const char* err;
    } expecting[] = {{R1, "Got no reply, when 48 bits were expected\n"},
                     {R2, "Got no reply, when 136 bits were expected\n"},
                     {R3, "Got no reply, when 48 bits were expected\n"},
                     {R1 | DATA, "Got no reply, when 48 bits were expected\n"}};
    for (const auto& e : expecting) {
        CaptureStderr();
        EXPECT_EQ(r.cmd(17, 0, e.cmdat), TIMED_OUT) << e.cmdat;
        EXPECT_EQ(GetCapturedStderr(), e.err);
    }

    // A data command with no response expected finds nobody on the data
    // lines either: it is over at once, with no FIFO request.
    r.wr(BLKLEN, SECTOR);
    r.wr(NOB, 1);
    EXPECT_EQ(r.cmd(17, 0, DATA), TIMED_OUT | DATA_TRAN_DONE | READ_TIME_OUT);
    EXPECT_EQ(r.rd(I_REG), I_DATA_TRAN_DONE | I_PRG_DONE | I_END_CMD_RES);
    EXPECT_EQ(r.cmd(24, 0, DATA | WRITE), TIMED_OUT | DATA_TRAN_DONE);
    EXPECT_EQ(r.rd(I_REG) & (I_RX | I_TX), 0u);
    CaptureStderr();
    EXPECT_FALSE(r.tryRd(RXFIFO));
    EXPECT_EQ(GetCapturedStderr(), "MMC unit fifo empty at read\n");
}

TEST(PxaMmc, ACommandWrittenWithTheClockOffRunsWhenItStarts)
{
    MmcRig r;
    r.cmd(8, 0x1AA, R1);
    EXPECT_EQ(r.rd(STAT), XMIT_FIFO_EMPTY) << "nothing sent yet";
    EXPECT_EQ(r.rd(I_REG), I_CLK_IS_OFF);
    r.wr(STRPCL, 2);
    EXPECT_EQ(r.rd(STAT), END_CMD_RES | PRG_DONE | CLK_EN | XMIT_FIFO_EMPTY);
    EXPECT_EQ(r.res(3), (std::vector<uint32_t>{0x0800, 0x0001, 0xAA00}));
    r.wr(STRPCL, 2);  // no command is pending now
    r.wr(STRPCL, 1);
    EXPECT_EQ(r.rd(STAT), END_CMD_RES | PRG_DONE | XMIT_FIFO_EMPTY);
    EXPECT_EQ(r.rd(I_REG), I_PRG_DONE | I_END_CMD_RES | I_CLK_IS_OFF);
}

// A reply of another kind than the response format asks for ends the
// command with a response time-out, and starts no data transfer.
TEST(PxaMmc, ReplyOfTheWrongFormatTimesOut)
{
    const struct {
        uint32_t cmd, arg, cmdat;
        bool ready;  // sent to a powered-up card, else to an idle one
        const char* err;
    } cases[] = {
        {0, 0, R2, false, "Got no reply, when 136 bits were expected\n"},
        {8, 0x1AA, R_NONE, false, "Got a 48-bit reply with, when 0 bits were expected\n"},
        {8, 0x1AA, R2, false, "Got a 48-bit reply with, when 136 bits were expected\n"},
        {2, 0, R1, true, "Got a 136-bit reply reply, when 48 bits were expected\n"},
        {2, 0, R3, true, "Got a 136-bit reply reply, when 48 bits were expected\n"},
        {2, 0, R_NONE | DATA, true, "Got a 136-bit reply reply, when 0 bits were expected\n"},
    };
    for (const auto& c : cases) {
        MmcRig r;
        if (c.ready)
            r.initToReady();
        else
            r.wr(STRPCL, 2);
        r.wr(BLKLEN, SECTOR);
        r.wr(NOB, 1);
        CaptureStderr();
        EXPECT_EQ(r.cmd(c.cmd, c.arg, c.cmdat | DMA_EN), TIMED_OUT) << "CMD" << c.cmd;
        EXPECT_EQ(GetCapturedStderr(), c.err);
        EXPECT_EQ(r.rd(I_REG) & (I_RX | I_TX), 0u);
    }
}

TEST(PxaMmc, ResponseFifoHoldsTheReplyAsBigEndianHalfwords)
{
    MmcRig r;
    r.initToReady();
    // CID: the command index, the register, and a 0 where its CRC was; the
    // last entry stays once the others are read.
    EXPECT_EQ(r.cmd(2, 0, R2), END_CMD_RES | PRG_DONE | CLK_EN | XMIT_FIFO_EMPTY);
    EXPECT_EQ(r.res(10), (std::vector<uint32_t>{0x024B, 0x5A71, 0x2076, 0x5344, 0x2020, 0x0000, 0x4AEC, 0x0314,
                                                0x0314, 0x0314}));
    r.cmd(3, 0, R1);
    // R6: RCA 3, then stand-by, ready for data, and APP_CMD, which the first
    // status after an ACMD41 carries.
    EXPECT_EQ(r.res(3), (std::vector<uint32_t>{0x0300, 0x0307, 0x2000}));
}

// The R3 reply of ACMD41 carries no CRC (0xFF in its place): with the CRC
// check asked for it shows as a response CRC error, and still reads back.
TEST(PxaMmc, ResponseCrcIsCheckedUnlessTheFormatSaysNot)
{
    for (uint32_t fmt : {R1, R3}) {
        MmcRig r;
        r.wr(STRPCL, 2);
        r.cmd(55, 0, R1);
        EXPECT_EQ(r.rd(STAT) & RES_CRC_ERR, 0u) << "a good CRC";
        const uint32_t stat = r.cmd(41, 0x00FF8000, fmt);
        EXPECT_EQ(stat & (RES_CRC_ERR | END_CMD_RES | TIME_OUT_RESPONSE), END_CMD_RES | (fmt == R1 ? RES_CRC_ERR : 0))
            << fmt;
        EXPECT_EQ(r.res(3), (std::vector<uint32_t>{0x3F00, 0xFF80, 0x0000}));
    }
}

TEST(PxaMmc, SingleBlockReadByCpu)
{
    MmcRig r;
    r.initCard();
    const uint32_t stat = r.dataCmd(17, 5, 1, 0);
    EXPECT_EQ(stat, END_CMD_RES | PRG_DONE | CLK_EN | XMIT_FIFO_EMPTY | RECV_FIFO_FULL);
    EXPECT_EQ(r.rd(I_REG), I_PRG_DONE | I_END_CMD_RES | I_RX);
    EXPECT_EQ(r.rd(I_REG), I_PRG_DONE | I_END_CMD_RES | I_RX) << "the request stands while data waits";
    std::vector<uint8_t> got = r.readFifo(SECTOR - 1);
    EXPECT_EQ(r.rd(STAT) & DATA_TRAN_DONE, 0u);
    got.push_back(uint8_t(r.rd(RXFIFO)));
    EXPECT_EQ(got, r.sectors(5, 1));
    EXPECT_EQ(r.rd(STAT), END_CMD_RES | PRG_DONE | DATA_TRAN_DONE | CLK_EN | XMIT_FIFO_EMPTY);
    EXPECT_EQ(r.rd(I_REG), I_DATA_TRAN_DONE | I_PRG_DONE | I_END_CMD_RES);
    CaptureStderr();
    EXPECT_FALSE(r.tryRd(RXFIFO));
    EXPECT_EQ(GetCapturedStderr(), "MMC unit fifo empty at read\n");
    EXPECT_EQ(r.cardState(), STATE_TRAN);
}

TEST(PxaMmcDeathTest, ReadingTheEmptyFifoStopsTheEmulation)
{
    MmcRig r;
    uint32_t v;
    EXPECT_DEATH(memAccess(r.soc->mem, PXA_MMC_BASE + RXFIFO, 1, MEM_ACCESS_TYPE_READ, &v),
                 "MMC unit fifo empty at read\nMemory read of 1 bytes to PA 0x41100040 fails\n");
}

TEST(PxaMmc, MultipleBlockReadAndWritesByCpu)
{
    MmcRig r;
    const std::vector<uint8_t> pristine = r.image.bytes;
    r.initCard();
    r.dataCmd(18, 2, 3, 0);
    EXPECT_EQ(r.rd(NOB), 2u) << "blocks still to fetch";
    EXPECT_EQ(r.readFifo(3 * SECTOR), r.sectors(2, 3));
    EXPECT_EQ(r.rd(STAT) & DATA_TRAN_DONE, DATA_TRAN_DONE);
    EXPECT_EQ(r.cmd(12, 0, R1) & (TIME_OUT_RESPONSE | RES_CRC_ERR), 0u);
    EXPECT_EQ(r.cardState(), STATE_TRAN);

    // Single block: programming is done with the last byte.
    const std::vector<uint8_t> one = sdTestPattern(SECTOR, 1);
    EXPECT_EQ(r.dataCmd(24, 10, 1, WRITE), END_CMD_RES | CLK_EN | XMIT_FIFO_EMPTY);
    EXPECT_EQ(r.rd(I_REG), I_END_CMD_RES | I_TX);
    r.writeFifo({one.begin(), one.end() - 1});
    EXPECT_EQ(r.rd(STAT) & (DATA_TRAN_DONE | PRG_DONE), 0u);
    r.wr(TXFIFO, one.back());
    EXPECT_EQ(r.rd(STAT), END_CMD_RES | PRG_DONE | DATA_TRAN_DONE | CLK_EN | XMIT_FIFO_EMPTY);
    EXPECT_EQ(r.rd(I_REG), I_DATA_TRAN_DONE | I_PRG_DONE | I_END_CMD_RES);
    EXPECT_EQ(r.sectors(10, 1), one);

    // Multiple blocks, ended by CMD12, then with a CMD23 count and no CMD12.
    const std::vector<uint8_t> two = sdTestPattern(2 * SECTOR, 2);
    r.dataCmd(25, 11, 2, WRITE);
    r.writeFifo(two);
    EXPECT_EQ(r.rd(STAT) & (DATA_TRAN_DONE | PRG_DONE), DATA_TRAN_DONE | PRG_DONE);
    r.cmd(12, 0, R1);
    EXPECT_EQ(r.sectors(11, 2), two);
    const std::vector<uint8_t> counted = sdTestPattern(2 * SECTOR, 3);
    r.cmd(23, 2, R1);
    r.dataCmd(25, 20, 2, WRITE);
    r.writeFifo(counted);
    EXPECT_EQ(r.sectors(20, 2), counted);
    EXPECT_EQ(r.cardState(), STATE_TRAN);
    EXPECT_TRUE(std::equal(pristine.begin() + 13 * SECTOR, pristine.begin() + 20 * SECTOR, r.image.sector(13)))
        << "nothing beyond the blocks written";
}

// A block the card cannot give or take ends the transfer with an error and
// DATA_TRAN_DONE, and leaves no request (nor a DMA request) up.
TEST(PxaMmc, FailedBlocksEndTheTransferWithAnError)
{
    const struct {
        const char* name;
        uint32_t cmd, sector, blocks, cmdat, blkLen, failing;
        uint32_t goodBlocks;  // read before the failing one
        uint32_t errors;
        const char* err;
    } cases[] = {
        {"read beyond the image", 17, 100, 1, 0, SECTOR, 0, 0, READ_TIME_OUT,
         "failed to read SD backing store sec 100\n"},
        {"read of a wrong block length", 17, 1, 1, 0, 8, 0, 0, CRC_READ_ERROR,
         "transfer from card impossible with wrong block size\n"},
        {"second block fails", 18, 2, 3, 0, SECTOR, 3, 1, READ_TIME_OUT, "failed to read SD backing store sec 3\n"},
        {"write that fails", 24, 7, 1, WRITE, SECTOR, 7, 0, CRC_WRITE_ERROR | PRG_DONE,
         "failed to write SD backing store sec 7\n"},
        {"write of the second block fails", 25, 6, 2, WRITE, SECTOR, 7, 1, CRC_WRITE_ERROR | PRG_DONE,
         "failed to write SD backing store sec 7\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        MmcRig r;
        r.image.failing = {c.failing};
        r.initCard();
        pxaWrite(r.soc, DRCMR(c.cmdat & WRITE ? DMA_CMR_MMC_TX : DMA_CMR_MMC_RX), 0x80 | CH);
        CaptureStderr();
        r.dataCmd(c.cmd, c.sector, c.blocks, c.cmdat | DMA_EN, c.blkLen);
        for (uint32_t b = 0; b < c.goodBlocks; b++) {
            EXPECT_EQ(pxaRead(r.soc, DCSR_CH) & REQPEND, REQPEND) << "block " << b;
            if (c.cmdat & WRITE)
                r.writeFifo(sdTestPattern(c.blkLen, 9));
            else
                r.readFifo(c.blkLen);
        }
        const std::vector<uint8_t> before = r.image.bytes;
        if (c.cmdat & WRITE)
            r.writeFifo(sdTestPattern(c.blkLen, 4));
        EXPECT_EQ(GetCapturedStderr(), c.err);
        EXPECT_EQ(r.rd(STAT), END_CMD_RES | PRG_DONE | DATA_TRAN_DONE | CLK_EN | XMIT_FIFO_EMPTY | c.errors);
        EXPECT_EQ(r.rd(I_REG), I_DATA_TRAN_DONE | I_PRG_DONE | I_END_CMD_RES);
        EXPECT_EQ(pxaRead(r.soc, DCSR_CH) & REQPEND, 0u);
        EXPECT_EQ(r.image.bytes, before);
        CaptureStderr();
        EXPECT_FALSE(r.tryRd(RXFIFO));
        GetCapturedStderr();
        // The driver stops a multiple-block transfer; the card goes on.
        if (c.blocks > 1)
            r.cmd(12, 0, R1);
        EXPECT_EQ(r.cardState(), c.blkLen == 8 ? 5u : STATE_TRAN);
    }
}

// Writing into the FIFO while a received block waits, completing a block with
// no transfer, and reading an empty FIFO are guest errors: the access fails.
TEST(PxaMmc, FifoMisuseFailsTheAccess)
{
    MmcRig r;
    r.initCard();
    CaptureStderr();
    r.dataCmd(17, 0, 0, 0);
    EXPECT_EQ(GetCapturedStderr(), "MMC xfer cannot start with zero length (512 B x 0)\n");
    EXPECT_EQ(r.rd(I_REG) & (I_RX | I_TX), 0u);

    r.wr(BLKLEN, 4);
    r.cmd(13, RCA_ARG, R1);
    CaptureStderr();
    EXPECT_TRUE(r.tryWr(TXFIFO, 1));
    EXPECT_TRUE(r.tryWr(TXFIFO, 2));
    EXPECT_TRUE(r.tryWr(TXFIFO, 3));
    EXPECT_FALSE(r.tryWr(TXFIFO, 4));
    EXPECT_FALSE(r.tryWr(TXFIFO, 5));
    EXPECT_EQ(GetCapturedStderr(), "Cannot write block if no xfer ongoing\nCannot write over-full fifo\n");

    MmcRig fresh;
    fresh.initCard();
    fresh.dataCmd(17, 0, 1, 0);
    CaptureStderr();
    EXPECT_FALSE(fresh.tryWr(TXFIFO, 0));
    EXPECT_EQ(GetCapturedStderr(), "Cannot write over-full fifo\n");
    EXPECT_EQ(fresh.readFifo(SECTOR), fresh.sectors(0, 1)) << "the received block is intact";
}

TEST(PxaMmc, InterruptFollowsTheUnmaskedStatus)
{
    MmcRig r;
    EXPECT_FALSE(r.irq());
    r.wr(I_MASK, I_ALL & ~I_CLK_IS_OFF);
    EXPECT_TRUE(r.irq()) << "the clock is off";
    r.wr(I_MASK, I_ALL & ~I_END_CMD_RES);
    EXPECT_FALSE(r.irq());
    r.initCard();
    EXPECT_TRUE(r.irq());
    r.wr(STRPCL, 1);
    r.cmd(13, RCA_ARG, R1);
    EXPECT_FALSE(r.irq()) << "CMDAT clears the status; the command waits for the clock";
    r.wr(STRPCL, 2);
    EXPECT_TRUE(r.irq());

    // The FIFO requests interrupt unless the DMA controller takes them.
    r.wr(I_MASK, I_ALL & ~I_RX);
    r.dataCmd(17, 0, 1, DMA_EN);
    EXPECT_FALSE(r.irq());
    r.readFifo(SECTOR);
    r.dataCmd(17, 0, 1, 0);
    EXPECT_TRUE(r.irq());
    r.readFifo(SECTOR);
    EXPECT_FALSE(r.irq()) << "the FIFO is empty";
    r.wr(I_MASK, I_ALL & ~I_DATA_TRAN_DONE);
    EXPECT_TRUE(r.irq());
    r.wr(I_MASK, I_ALL & ~I_TX);
    r.dataCmd(24, 0, 1, WRITE);
    EXPECT_TRUE(r.irq());
    r.writeFifo(sdTestPattern(SECTOR, 5));
    EXPECT_FALSE(r.irq());
}

// A DMA channel moves the FIFO a byte at a time from a descriptor, paced by
// the host's request, whether it starts before the command or after it.
TEST(PxaMmc, FifoByDmaWithTheChannelStartedBeforeOrAfterTheCommand)
{
    for (bool write : {false, true}) {
        for (bool startFirst : {true, false}) {
            SCOPED_TRACE(std::string(write ? "write" : "read") + (startFirst ? ", channel first" : ", command first"));
            MmcRig r;
            r.initCard();
            const std::vector<uint8_t> data = sdTestPattern(2 * SECTOR, 6);
            if (write)
                memcpy(r.ram(BUF), data.data(), data.size());
            pxaWrite(r.soc, DRCMR(write ? DMA_CMR_MMC_TX : DMA_CMR_MMC_RX), 0x80 | CH);
            r.ramWord(DESC) = 1;  // stop after it
            r.ramWord(DESC + 4) = write ? BUF : PXA_MMC_BASE + RXFIFO;
            r.ramWord(DESC + 8) = write ? PXA_MMC_BASE + TXFIFO : BUF;
            r.ramWord(DESC + 12) = (write ? INCSRC | FLOWTRG : INCTRG | FLOWSRC) | BURST32 | WIDTH1 | 2 * SECTOR;
            auto start = [&] {
                pxaWrite(r.soc, DDADR_CH, DESC);
                pxaWrite(r.soc, DCSR_CH, RUN);
            };
            if (startFirst) {
                start();
                socDmaPeriodic(r.soc->dma);
                EXPECT_EQ(pxaRead(r.soc, DDADR_CH + 12) & 0x1FFF, 2 * SECTOR) << "nothing to move yet";
            }
            // Written with the clock stopped, as drivers do: no request until
            // the command has gone out with the clock.
            r.wr(STRPCL, 1);
            r.dataCmd(write ? 25 : 18, 30, 2, DMA_EN | (write ? WRITE : 0));
            socDmaPeriodic(r.soc->dma);
            EXPECT_EQ(pxaRead(r.soc, DCSR_CH) & REQPEND, 0u);
            r.wr(STRPCL, 2);
            EXPECT_EQ(pxaRead(r.soc, DCSR_CH) & REQPEND, REQPEND);
            if (!startFirst)
                start();
            unsigned steps = 0;
            while (!(pxaRead(r.soc, DCSR_CH) & STOPPED) && steps++ < 100)
                socDmaPeriodic(r.soc->dma);
            EXPECT_EQ(steps, 2 * SECTOR / 32) << "32-byte bursts";
            EXPECT_TRUE(r.tryWr(PRTBUF, 1)) << "partial buffer full, with nothing left to send";
            EXPECT_EQ(r.rd(STAT) & (DATA_TRAN_DONE | CRC_WRITE_ERROR | READ_TIME_OUT), DATA_TRAN_DONE);
            EXPECT_EQ(pxaRead(r.soc, DCSR_CH) & REQPEND, 0u);
            const std::vector<uint8_t> inRam(r.ram(BUF), r.ram(BUF) + 2 * SECTOR);
            EXPECT_EQ(write ? r.sectors(30, 2) : inRam, write ? data : r.sectors(30, 2));
            r.cmd(12, 0, R1);
            EXPECT_EQ(r.cardState(), STATE_TRAN);
        }
    }
}

}  // namespace
