// PXA MMC/SD host controller. A command runs when the guest writes CMDAT with
// the clock on, or starts the clock after writing CMDAT while it was off. The
// card answers at once; the host checks the reply against the response format
// the guest asked for, verifies its CRC7 and offers it through the response
// FIFO, a halfword per RES read. A reply of the wrong kind, or none where one
// was expected (always, with no card in the slot), ends the command with a
// response time-out.
//
// The data FIFO holds one whole block (up to 1023 bytes) instead of the
// hardware's 32-byte halves: a read fetches the next block from the card once
// the guest has taken the last byte of the previous one, a write hands the
// block to the card when its last byte arrives. RXFIFO and TXFIFO move one
// data byte per access of 1, 2 or 4 bytes (DMA channels drive them with 1-byte
// pieces); every other register takes 4-byte accesses only.
//
// The FIFO requests (I_REG RXFIFO_RD_REQ and TXFIFO_WR_REQ, and in DMA mode
// DMA requests 21 and 22) are levels: receive while the FIFO holds received
// bytes, transmit while a write transfer still wants blocks. So a DMA channel
// started before the command waits for the first block, and one started after
// it finds the request up. A block the card cannot give or take ends the
// transfer with an error status (read time-out, CRC read error for a wrong
// block length, CRC write error) and DATA_TRAN_DONE, with no request left up:
// the guest's driver sees a failed transfer and goes on.
//
// Not modelled: SPI mode, stream transfers, SDIO, a busy card (the card never
// is), the clock rate and the time-out counters (stored only). PRTBUF is
// accepted and changes nothing: the FIFO hands a block over as soon as it is
// whole, and the card takes whole blocks only.
#include "pxa_MMC.h"

#include "pxa_DMA.h"
#include "pxa_IC.h"
#include "util.h"
#include "vSD.h"

#include <cstdio>
#include <cstring>

namespace reg {
constexpr uint32_t STRPCL = 0x00;
constexpr uint32_t STAT = 0x04;
constexpr uint32_t CLKRT = 0x08;
constexpr uint32_t SPI = 0x0C;
constexpr uint32_t CMDAT = 0x10;
constexpr uint32_t RESTO = 0x14;
constexpr uint32_t RDTO = 0x18;
constexpr uint32_t BLKLEN = 0x1C;
constexpr uint32_t NOB = 0x20;
constexpr uint32_t PRTBUF = 0x24;
constexpr uint32_t I_MASK = 0x28;
constexpr uint32_t I_REG = 0x2C;
constexpr uint32_t CMD = 0x30;
constexpr uint32_t ARGH = 0x34;
constexpr uint32_t ARGL = 0x38;
constexpr uint32_t RES = 0x3C;
constexpr uint32_t RXFIFO = 0x40;
constexpr uint32_t TXFIFO = 0x44;
}  // namespace reg

// STRPCL
static constexpr uint32_t STRPCL_MASK = 3;
static constexpr uint32_t STRPCL_STOP_CLK = 1;
static constexpr uint32_t STRPCL_START_CLK = 2;
static constexpr uint32_t STRPCL_BOTH = 3;

// MMC_STAT
static constexpr uint16_t STAT_READ_TIME_OUT = 1u << 0;
static constexpr uint16_t STAT_TIME_OUT_RESPONSE = 1u << 1;
static constexpr uint16_t STAT_CRC_WRITE_ERROR = 1u << 2;
static constexpr uint16_t STAT_CRC_READ_ERROR = 1u << 3;
static constexpr uint16_t STAT_RES_CRC_ERR = 1u << 5;
static constexpr uint16_t STAT_XMIT_FIFO_EMPTY = 1u << 6;
static constexpr uint16_t STAT_RECV_FIFO_FULL = 1u << 7;
static constexpr uint16_t STAT_CLK_EN = 1u << 8;
static constexpr uint16_t STAT_DATA_TRAN_DONE = 1u << 11;
static constexpr uint16_t STAT_PRG_DONE = 1u << 12;
static constexpr uint16_t STAT_END_CMD_RES = 1u << 13;
// I_REG bits 0-2 show these three.
static constexpr unsigned STAT_DONE_SHIFT = 11;
static constexpr uint16_t STAT_DONE_BITS = STAT_DATA_TRAN_DONE | STAT_PRG_DONE | STAT_END_CMD_RES;

// MMC_CMDAT (the low byte is kept)
static constexpr uint8_t CMDAT_RES_FORMAT = 3;
static constexpr uint8_t CMDAT_DATA_EN = 1u << 2;
static constexpr uint8_t CMDAT_WRITE = 1u << 3;
static constexpr uint8_t CMDAT_DMA_EN = 1u << 7;
enum : uint8_t { RES_NONE = 0, RES_R1 = 1, RES_R2 = 2, RES_R3 = 3 };  // R3: 48 bits, no CRC check

// MMC_I_REG and MMC_I_MASK
static constexpr uint8_t I_CLK_IS_OFF = 1u << 4;
static constexpr uint8_t I_RXFIFO_RD_REQ = 1u << 5;
static constexpr uint8_t I_TXFIFO_WR_REQ = 1u << 6;
static constexpr uint8_t I_FIFO_REQS = I_RXFIFO_RD_REQ | I_TXFIFO_WR_REQ;
static constexpr uint8_t I_MASK_BITS = 0x7F;

static constexpr uint8_t CMD_INDEX = 0x3F;
static constexpr uint8_t CMD_START_BIT = 0x40;  // the transmission bit in front of the index
static constexpr uint8_t CLKRT_MASK = 7;
static constexpr uint8_t CLKRT_RESERVED = 7;
static constexpr uint8_t SPI_MASK = 0xF;
static constexpr uint8_t RESTO_MASK = 0x7F;
static constexpr uint8_t RESTO_RESET = 0x40;
static constexpr uint16_t BLKLEN_MASK = 0x3FF;

static constexpr unsigned RESP_HALFWORDS = 8;
static constexpr unsigned FIFO_SIZE = 1024;
static constexpr unsigned REPLY_MAX = 17;

struct PxaMmc {
    SocDma* dma;
    SocIc* ic;
    uint32_t arg;  // ARGH:ARGL
    uint16_t stat;
    uint16_t readTo;
    uint16_t blkLen;
    uint16_t numBlks;  // blocks still to transfer
    uint8_t spi;
    uint8_t iMask;  // a set bit masks
    uint8_t iReg;
    uint8_t cmdat;
    uint8_t clockSpeed;
    uint8_t resTo;
    uint8_t cmdReg;
    uint16_t respBuf[RESP_HALFWORDS];
    bool clockOn;
    bool cmdQueued;  // CMDAT written while the clock was off
    bool dataXferOngoing;
    VSD* vsd;
    // A received block still to be read (from fifoOfst), or a block being
    // written (fifoBytes so far). The FIFO serves one direction at a time.
    bool fifoRx;
    uint32_t fifoBytes;
    uint32_t fifoOfst;
    uint8_t blockFifo[FIFO_SIZE];
};

static bool pxaMmcPrvWriting(const PxaMmc* mmc)
{
    return (mmc->cmdat & CMDAT_WRITE) != 0;
}

// I_REG and the receive status from the status and the FIFO, then the DMA
// requests and the interrupt. In DMA mode the FIFO requests go to the DMA
// controller instead of interrupting. XMIT_FIFO_EMPTY stays as CMDAT set it:
// the FIFO takes bytes until its block is whole, so the CPU never waits for
// room. STOP_CMD (I_REG bit 3) is never set: the card never holds a stop.
static void pxaMmcPrvRecalcIregAndFifo(PxaMmc* mmc)
{
    const bool rxReq = mmc->fifoRx;
    const bool txReq = mmc->dataXferOngoing && pxaMmcPrvWriting(mmc) && mmc->numBlks;
    if (rxReq)
        mmc->stat |= STAT_RECV_FIFO_FULL;
    else
        mmc->stat &= ~STAT_RECV_FIFO_FULL;
    mmc->iReg = uint8_t((mmc->stat & STAT_DONE_BITS) >> STAT_DONE_SHIFT | (mmc->stat & STAT_CLK_EN ? 0 : I_CLK_IS_OFF) |
                        (rxReq ? I_RXFIFO_RD_REQ : 0) | (txReq ? I_TXFIFO_WR_REQ : 0));

    const bool dmaMode = mmc->cmdat & CMDAT_DMA_EN;
    socDmaExternalReq(mmc->dma, DMA_CMR_MMC_RX, dmaMode && rxReq);
    socDmaExternalReq(mmc->dma, DMA_CMR_MMC_TX, dmaMode && txReq);
    uint8_t pending = mmc->iReg & ~mmc->iMask;
    if (dmaMode)
        pending &= ~I_FIFO_REQS;
    socIcInt(mmc->ic, PXA_I_MMC, pending != 0);
}

// Ends the data transfer; `errors` are the status bits that say why, if it
// failed. A write also ends its programming.
static void pxaMmcPrvXferEnd(PxaMmc* mmc, uint16_t errors)
{
    mmc->dataXferOngoing = false;
    mmc->fifoRx = false;
    mmc->fifoBytes = 0;
    mmc->stat |= STAT_DATA_TRAN_DONE | errors | (pxaMmcPrvWriting(mmc) ? STAT_PRG_DONE : 0);
}

// The next block of a read transfer into the FIFO; a block the card cannot
// give ends the transfer. Only a read under way fills the FIFO and its end
// empties it, so received bytes always belong to the transfer.
static void pxaMmcPrvDataXferNextBlockRead(PxaMmc* mmc)
{
    switch (vsdDataXferBlockFromCard(mmc->vsd, mmc->blockFifo, mmc->blkLen)) {
    case SdDataOk:
        mmc->numBlks--;
        mmc->fifoOfst = 0;
        mmc->fifoBytes = mmc->blkLen;
        mmc->fifoRx = true;
        break;
    case SdDataErrWrongBlockSize: pxaMmcPrvXferEnd(mmc, STAT_CRC_READ_ERROR); break;
    default: pxaMmcPrvXferEnd(mmc, STAT_READ_TIME_OUT); break;
    }
}

// A data command starts over with an empty FIFO, whatever the one before it
// left behind.
static void pxaMmcPrvDataXferStart(PxaMmc* mmc)
{
    mmc->dataXferOngoing = false;
    mmc->fifoRx = false;
    mmc->fifoBytes = 0;
    if (!mmc->vsd) {
        // Nobody answers on the data lines either.
        pxaMmcPrvXferEnd(mmc, STAT_TIME_OUT_RESPONSE | (pxaMmcPrvWriting(mmc) ? 0 : STAT_READ_TIME_OUT));
        return;
    }
    if (!mmc->blkLen || !mmc->numBlks) {
        // Nothing to move: no transfer starts, so no block count can run
        // below zero.
        fprintf(stderr, "MMC xfer cannot start with zero length (%u B x %u)\n", mmc->blkLen, mmc->numBlks);
        return;
    }
    mmc->dataXferOngoing = true;
    if (!pxaMmcPrvWriting(mmc))
        pxaMmcPrvDataXferNextBlockRead(mmc);
}

// Whether the card's reply is of the kind the response format asks for;
// prints what was expected when not.
static bool pxaMmcPrvReplyFits(SdReplyType type, uint8_t fmt)
{
    switch (type) {
    case SdReplyNone:
        if (fmt == RES_NONE)
            return true;
        fprintf(stderr, "Got no reply, when %u bits were expected\n", fmt == RES_R2 ? 136 : 48);
        return false;
    case SdReply48bits:
    case SdReply48bitsAndBusy:
        if (fmt == RES_R1 || fmt == RES_R3)
            return true;
        fprintf(stderr, "Got a 48-bit reply with, when %u bits were expected\n", fmt == RES_R2 ? 136 : 0);
        return false;
    case SdReply136bits:
        if (fmt == RES_R2)
            return true;
        fprintf(stderr, "Got a 136-bit reply reply, when %u bits were expected\n", fmt == RES_NONE ? 0 : 48);
        return false;
    }
    return false;
}

// The CRC7 check and the response FIFO: the bytes before the CRC byte, then
// a 0 in its place, as big-endian halfwords.
static void pxaMmcPrvTakeReply(PxaMmc* mmc, SdReplyType type, uint8_t fmt, uint8_t* reply)
{
    if (type == SdReplyNone)
        return;
    const unsigned covered = type == SdReply136bits ? 16 : 5;
    if (fmt != RES_R3 && reply[covered] != (vsdCRC7(reply, covered) | 1))
        mmc->stat |= STAT_RES_CRC_ERR;
    reply[covered] = 0;
    for (unsigned i = 0; i < (covered + 1) / 2; i++)
        mmc->respBuf[i] = uint16_t(reply[2 * i] << 8 | reply[2 * i + 1]);
}

static void pxaMmcPrvSendCommand(PxaMmc* mmc)
{
    mmc->cmdQueued = false;
    uint8_t reply[REPLY_MAX] = {};
    const SdReplyType type = mmc->vsd ? vsdCommand(mmc->vsd, mmc->cmdReg & CMD_INDEX, mmc->arg, reply) : SdReplyNone;
    const uint8_t fmt = mmc->cmdat & CMDAT_RES_FORMAT;
    if (!pxaMmcPrvReplyFits(type, fmt)) {
        mmc->stat |= STAT_END_CMD_RES | STAT_PRG_DONE | STAT_TIME_OUT_RESPONSE;
        pxaMmcPrvRecalcIregAndFifo(mmc);
        return;
    }
    pxaMmcPrvTakeReply(mmc, type, fmt, reply);
    mmc->stat |= STAT_END_CMD_RES;
    if (mmc->cmdat & CMDAT_DATA_EN)
        pxaMmcPrvDataXferStart(mmc);
    // A write is programmed once its last block is in.
    if (!(mmc->cmdat & CMDAT_DATA_EN) || !pxaMmcPrvWriting(mmc))
        mmc->stat |= STAT_PRG_DONE;
    pxaMmcPrvRecalcIregAndFifo(mmc);
}

static bool pxaMmcPrvClockWrite(PxaMmc* mmc, uint32_t v)
{
    switch (v & STRPCL_MASK) {
    case STRPCL_STOP_CLK:
        mmc->stat &= ~STAT_CLK_EN;
        mmc->clockOn = false;
        break;
    case STRPCL_START_CLK:
        mmc->stat |= STAT_CLK_EN;
        mmc->clockOn = true;
        if (mmc->cmdQueued)
            pxaMmcPrvSendCommand(mmc);
        break;
    case STRPCL_BOTH: return false;
    default: break;
    }
    pxaMmcPrvRecalcIregAndFifo(mmc);
    return true;
}

static void pxaMmcPrvCmdatWrite(PxaMmc* mmc, uint32_t v)
{
    mmc->cmdat = uint8_t(v);
    mmc->stat = (mmc->stat & STAT_CLK_EN) | STAT_XMIT_FIFO_EMPTY;
    pxaMmcPrvRecalcIregAndFifo(mmc);
    if (mmc->clockOn)
        pxaMmcPrvSendCommand(mmc);
    else
        mmc->cmdQueued = true;
}

static uint16_t pxaMmcPrvResRead(PxaMmc* mmc)
{
    const uint16_t v = mmc->respBuf[0];
    memmove(mmc->respBuf, mmc->respBuf + 1, sizeof(mmc->respBuf) - sizeof(mmc->respBuf[0]));
    return v;
}

static bool pxaMmcPrvRxFifoRead(PxaMmc* mmc, uint32_t* v)
{
    if (!mmc->fifoRx) {
        fprintf(stderr, "MMC unit fifo empty at read\n");
        return false;
    }
    *v = mmc->blockFifo[mmc->fifoOfst++];
    if (!--mmc->fifoBytes) {
        mmc->fifoRx = false;
        if (mmc->numBlks)
            pxaMmcPrvDataXferNextBlockRead(mmc);
        else
            pxaMmcPrvXferEnd(mmc, 0);
    }
    pxaMmcPrvRecalcIregAndFifo(mmc);
    return true;
}

static bool pxaMmcPrvTxFifoWrite(PxaMmc* mmc, uint8_t v)
{
    if (mmc->fifoRx || mmc->fifoBytes >= mmc->blkLen) {
        fprintf(stderr, "Cannot write over-full fifo\n");
        return false;
    }
    mmc->blockFifo[mmc->fifoBytes++] = v;
    if (mmc->fifoBytes < mmc->blkLen)
        return true;
    if (!mmc->dataXferOngoing) {
        fprintf(stderr, "Cannot write block if no xfer ongoing\n");
        return false;
    }
    if (vsdDataXferBlockToCard(mmc->vsd, mmc->blockFifo, mmc->blkLen) != SdDataOk) {
        pxaMmcPrvXferEnd(mmc, STAT_CRC_WRITE_ERROR);
    } else {
        mmc->fifoBytes = 0;
        if (!--mmc->numBlks)
            pxaMmcPrvXferEnd(mmc, 0);
    }
    pxaMmcPrvRecalcIregAndFifo(mmc);
    return true;
}

static bool pxaMmcPrvRegRead(PxaMmc* mmc, uint32_t off, uint32_t* v)
{
    switch (off) {
    case reg::STAT: *v = mmc->stat; return true;
    case reg::CLKRT: *v = mmc->clockSpeed; return true;
    case reg::SPI: *v = mmc->spi; return true;
    case reg::CMDAT: *v = mmc->cmdat; return true;
    case reg::RESTO: *v = mmc->resTo; return true;
    case reg::RDTO: *v = mmc->readTo; return true;
    case reg::BLKLEN: *v = mmc->blkLen; return true;
    case reg::NOB: *v = mmc->numBlks; return true;
    case reg::I_MASK: *v = mmc->iMask; return true;
    // The FIFO requests are levels, so reading I_REG leaves them as they are.
    case reg::I_REG: *v = mmc->iReg; return true;
    case reg::CMD: *v = mmc->cmdReg; return true;
    case reg::ARGH: *v = mmc->arg >> 16; return true;
    case reg::ARGL: *v = mmc->arg & 0xFFFF; return true;
    case reg::RES: *v = pxaMmcPrvResRead(mmc); return true;
    case reg::RXFIFO: return pxaMmcPrvRxFifoRead(mmc, v);
    default: return false;  // STRPCL, PRTBUF and TXFIFO are write-only
    }
}

static bool pxaMmcPrvRegWrite(PxaMmc* mmc, uint32_t off, uint32_t v)
{
    switch (off) {
    case reg::STRPCL: return pxaMmcPrvClockWrite(mmc, v);
    case reg::STAT: return true;
    case reg::CLKRT:
        if ((v & CLKRT_MASK) == CLKRT_RESERVED)
            return false;
        mmc->clockSpeed = v & CLKRT_MASK;
        return true;
    case reg::SPI: mmc->spi = v & SPI_MASK; return true;
    case reg::CMDAT: pxaMmcPrvCmdatWrite(mmc, v); return true;
    case reg::RESTO: mmc->resTo = v & RESTO_MASK; return true;
    case reg::RDTO: mmc->readTo = uint16_t(v); return true;
    case reg::BLKLEN: mmc->blkLen = v & BLKLEN_MASK; return true;
    case reg::NOB: mmc->numBlks = uint16_t(v); return true;
    // Drivers say "partial buffer full" after a transmit DMA; a block goes to
    // the card once whole, so there is never a partial one to send.
    case reg::PRTBUF: return true;
    case reg::I_MASK:
        mmc->iMask = v & I_MASK_BITS;
        pxaMmcPrvRecalcIregAndFifo(mmc);
        return true;
    case reg::I_REG: return true;
    case reg::CMD: mmc->cmdReg = (v & CMD_INDEX) | CMD_START_BIT; return true;
    case reg::ARGH: mmc->arg = (mmc->arg & 0xFFFF) | v << 16; return true;
    case reg::ARGL: mmc->arg = (mmc->arg & 0xFFFF0000) | (v & 0xFFFF); return true;
    case reg::TXFIFO: return pxaMmcPrvTxFifoWrite(mmc, uint8_t(v));
    default: return false;  // RES and RXFIFO are read-only
    }
}

static bool pxaMmcPrvMemAccessF(void* userData, uint32_t pa, uint_fast8_t size, bool write, void* buf)
{
    PxaMmc* mmc = static_cast<PxaMmc*>(userData);
    const uint32_t off = (pa - PXA_MMC_BASE) & ~3u;
    const bool fifo = off == reg::RXFIFO || off == reg::TXFIFO;
    if (size != 4 && !(fifo && (size == 1 || size == 2)))
        return unitBadAccess("pxaMmcPrvMemAccessF", write, size, pa);
    uint32_t v = 0;
    if (write) {
        memcpy(&v, buf, size);
        return pxaMmcPrvRegWrite(mmc, off, v);
    }
    if (!pxaMmcPrvRegRead(mmc, off, &v))
        return false;
    memcpy(buf, &v, size);
    return true;
}

PxaMmc* pxaMmcInit(ArmMem* physMem, SocIc* ic, SocDma* dma)
{
    PxaMmc* mmc = unitAlloc<PxaMmc>("cannot alloc MMC");
    mmc->ic = ic;
    mmc->dma = dma;
    mmc->iMask = I_MASK_BITS;
    mmc->cmdat = CMDAT_DMA_EN;
    mmc->resTo = RESTO_RESET;
    mmc->cmdReg = CMD_START_BIT;
    mmc->stat = STAT_XMIT_FIFO_EMPTY;
    pxaMmcPrvRecalcIregAndFifo(mmc);
    unitRegionAdd(physMem, PXA_MMC_BASE, PXA_MMC_SIZE, pxaMmcPrvMemAccessF, mmc, "cannot add MMC to MEM\n");
    return mmc;
}

void pxaMmcInsert(PxaMmc* mmc, VSD* vsd)
{
    mmc->vsd = vsd;
}
