// OMAP MMC/SD host controller. Writing MMC_CMD sends the command at once: the
// card answers within the write, the host checks the reply against the
// response type the guest asked for (a missing reply is a command time-out,
// one of the wrong kind a command CRC error) and keeps it in RSP0-RSP7, the
// last halfword of the reply in RSP0. An empty slot never answers.
//
// MMC_DATA moves the card's data a halfword at a time through a buffer that
// holds one whole block (up to 2048 bytes) instead of the hardware's 64-byte
// FIFO: a read command fetches the first block at once and each later one
// when the guest has taken the last halfword of the one before; a write hands
// the block to the card when its last halfword arrives. BRS then says the
// transfer is over: after the guest empties the last block of a read, and as
// soon as the card has taken the last block of a write. A block the card
// cannot give sets DCRC and leaves the buffer empty; one it cannot take sets
// DTO and stays in the buffer. A new command leaves the buffer as it is.
//
// The DMA requests are levels: receive while the buffer holds more bytes than
// the almost-full level, transmit while it has room for more bytes than the
// almost-empty level. So a channel moving whole frames of a block's size, or
// of a divisor of it, never finds too little data or too little room.
//
// After CMD1 and ACMD41 the host sets OCRB (with CCRC, for the R3 reply has
// no CRC) while the OCR's power-up bit is still clear: the card is busy.
//
// Not modelled: SPI mode (a transfer stops the emulation), the clock, the
// time-outs and SDIO (stored only), a busy card (the card never is, so CB and
// EOFB come together with EOC).
#include "omap_MMC.h"

#include "omap_Access.h"
#include "omap_DMA.h"
#include "omap_IC.h"
#include "util.h"
#include "vSD.h"

#include <cstdio>
#include <cstring>

namespace reg {
constexpr uint32_t CMD = 0x00;
constexpr uint32_t ARGL = 0x04;
constexpr uint32_t ARGH = 0x08;
constexpr uint32_t CON = 0x0C;
constexpr uint32_t STAT = 0x10;
constexpr uint32_t IE = 0x14;
constexpr uint32_t CTO = 0x18;
constexpr uint32_t DTO = 0x1C;
constexpr uint32_t DATA = 0x20;
constexpr uint32_t BLEN = 0x24;
constexpr uint32_t NBLK = 0x28;
constexpr uint32_t BUF = 0x2C;
constexpr uint32_t SPI = 0x30;
constexpr uint32_t SDIO = 0x34;
constexpr uint32_t SYST = 0x38;
constexpr uint32_t REV = 0x3C;
constexpr uint32_t RSP0 = 0x40;  // RSP0-RSP7, one every 4 bytes
}  // namespace reg

// MMC_CMD
static constexpr uint16_t CMD_INDEX = 0x3F;
static constexpr unsigned CMD_RSP_SHIFT = 8;
static constexpr uint16_t CMD_RSP = 7u << CMD_RSP_SHIFT;
static constexpr uint16_t CMD_BUSY = 1u << 11;
static constexpr uint16_t CMD_TYPE = 3u << 12;
static constexpr uint16_t CMD_TYPE_ADTC = 3u << 12;  // addressed, with data
static constexpr uint16_t CMD_DDIR_READ = 1u << 15;  // from the card to the host
enum : unsigned { RSP_NONE = 0, RSP_R1 = 1, RSP_R2 = 2, RSP_R3 = 3, RSP_R6 = 6 };

// MMC_STAT; bits 1 (card detect), 9 and 15 are never set, nor cleared by a
// command
static constexpr uint16_t STAT_EOC = 1u << 0;   // end of command
static constexpr uint16_t STAT_CB = 1u << 2;    // card busy
static constexpr uint16_t STAT_BRS = 1u << 3;   // end of the data transfer
static constexpr uint16_t STAT_EOFB = 1u << 4;  // end of busy
static constexpr uint16_t STAT_DTO = 1u << 5;   // the card did not take a block
static constexpr uint16_t STAT_DCRC = 1u << 6;  // the card did not give a block
static constexpr uint16_t STAT_CTO = 1u << 7;   // no reply
static constexpr uint16_t STAT_CCRC = 1u << 8;  // a reply of the wrong kind
static constexpr uint16_t STAT_OCRB = 1u << 12;
static constexpr uint16_t STAT_KEPT_BY_CMD = 0x8202;
static constexpr uint16_t STAT_IE_BITS = 0x7DFD;

// MMC_BUF
static constexpr uint16_t BUF_AEL = 0x1F;  // transmit: almost-empty level
static constexpr uint16_t BUF_TXDE = 1u << 7;
static constexpr unsigned BUF_AFL_SHIFT = 8;
static constexpr uint16_t BUF_AFL = 0x1Fu << BUF_AFL_SHIFT;  // receive: almost-full level
static constexpr uint16_t BUF_RXDE = 1u << 15;
static constexpr uint16_t BUF_MASK = 0x9F9F;

static constexpr uint16_t CON_MASK = 0xB8FF;
static constexpr uint16_t SPI_MASK = 0x4F3F;
static constexpr uint16_t SPI_XFER = 1u << 15;
static constexpr uint16_t SDIO_MASK = 0x2020;
static constexpr uint16_t SYST_MASK = 0x7FFE;
static constexpr uint16_t SYST_RESET = 0x2000;
static constexpr uint16_t BLEN_NBLK_MASK = 0x7FF;
static constexpr uint16_t REV_VALUE = 0x28;

static constexpr uint8_t OCR_POWER_UP_DONE = 0x80;  // in reply byte 1
static constexpr unsigned NUM_RSP = 8;
static constexpr unsigned BUFFER_SIZE = 2048;
static constexpr unsigned REPLY_MAX = 17;

struct OmapMmc {
    SocDma* dma;
    SocIc* ic;
    VSD* vsd;
    uint32_t arg;
    uint16_t cmd;
    uint16_t con;
    uint16_t stat;
    uint16_t ie;
    uint16_t dto;
    uint16_t blen;  // bytes, 1-2048 (0 at reset)
    uint16_t nblk;  // blocks still to move
    uint16_t bufCfg;
    uint16_t spi;
    uint16_t sdio;
    uint16_t syst;
    uint16_t rsp[NUM_RSP];
    uint8_t cto;
    // buffer[0] is the next byte the guest reads.
    uint16_t bufferBytes;
    uint8_t buffer[BUFFER_SIZE];
    bool wasAcmd;
    bool dataXferActive;
};

static bool omapMmcPrvFromCard(const OmapMmc* mmc)
{
    return (mmc->cmd & CMD_DDIR_READ) != 0;
}

static void omapMmcPrvRecalcIrqAndDma(OmapMmc* mmc)
{
    socIcInt(mmc->ic, OMAP_I_MMC, (mmc->stat & mmc->ie) != 0);
    const bool rx = mmc->dataXferActive && omapMmcPrvFromCard(mmc) && (mmc->bufCfg & BUF_RXDE);
    const bool tx = mmc->dataXferActive && !omapMmcPrvFromCard(mmc) && (mmc->bufCfg & BUF_TXDE);
    const unsigned afl = (mmc->bufCfg & BUF_AFL) >> BUF_AFL_SHIFT, ael = mmc->bufCfg & BUF_AEL;
    socDmaExternalReq(mmc->dma, DMA_REQ_MMC_RX, rx && mmc->bufferBytes > afl);
    socDmaExternalReq(mmc->dma, DMA_REQ_MMC_TX, tx && int(mmc->blen) - int(mmc->bufferBytes) > int(ael));
}

// The end of the transfer. The block count reads 0 afterwards.
static void omapMmcPrvDataXferEnd(OmapMmc* mmc)
{
    mmc->stat |= STAT_BRS;
    mmc->dataXferActive = false;
    mmc->nblk = 1;
}

// One block step: the next block from the card into the empty buffer, or the
// full buffer to the card; with no block left the transfer ends.
static void omapMmcPrvDataXferAdvance(OmapMmc* mmc)
{
    if (!mmc->dataXferActive)
        emuStop("data xfer cannot advance if there isn't one going on");
    if (!mmc->nblk) {
        omapMmcPrvDataXferEnd(mmc);
        return;
    }
    mmc->nblk--;
    if (omapMmcPrvFromCard(mmc)) {
        if (mmc->bufferBytes)
            emuStop("advancing read while fifo contains data is wrong\n");
        if (mmc->vsd && vsdDataXferBlockFromCard(mmc->vsd, mmc->buffer, mmc->blen) == SdDataOk)
            mmc->bufferBytes = mmc->blen;
        else
            mmc->stat |= STAT_DCRC;
    } else {
        if (mmc->bufferBytes != mmc->blen)
            emuStop("advancing write while fifo lacks enough data is wrong\n");
        if (mmc->vsd && vsdDataXferBlockToCard(mmc->vsd, mmc->buffer, mmc->blen) == SdDataOk) {
            mmc->bufferBytes = 0;
            // The card has the last block: nothing more will come.
            if (!mmc->nblk)
                omapMmcPrvDataXferEnd(mmc);
        } else {
            mmc->stat |= STAT_DTO;
        }
    }
    omapMmcPrvRecalcIrqAndDma(mmc);
}

// The status bits for a reply of kind `r` to a command of response type `t`.
static uint16_t omapMmcPrvReplyCheck(unsigned t, bool busy, SdReplyType r)
{
    const uint16_t missing = r == SdReplyNone ? STAT_CTO : STAT_CCRC;
    switch (t) {
    case RSP_NONE: return r == SdReplyNone ? 0 : STAT_CCRC;
    case RSP_R1:
        // R1 and R1b are told apart by the busy bit; no reply at all counts as
        // a reply of the wrong kind.
        if (r == SdReply48bits || r == SdReply48bitsAndBusy)
            return busy == (r == SdReply48bitsAndBusy) ? 0 : STAT_CCRC;
        return STAT_CCRC;
    case RSP_R2: return r == SdReply136bits ? 0 : missing;
    case RSP_R3:
    case RSP_R6: return r == SdReply48bits ? 0 : missing;
    default: fprintf(stderr, "reply type %u unsupported\n", t); return missing;
    }
}

// RSP7 holds the first two reply bytes: of a 48-bit reply the two payload
// bytes after the index (RSP6 the next two), of a 136-bit one the index and
// the first register byte, down to RSP0; the CRC byte is dropped.
static void omapMmcPrvTakeReply(OmapMmc* mmc, SdReplyType r, const uint8_t* reply)
{
    auto half = [&](unsigned i) { return uint16_t(reply[i] << 8 | reply[i + 1]); };
    switch (r) {
    case SdReply136bits:
        for (unsigned n = 0; n < NUM_RSP; n++)
            mmc->rsp[n] = half(14 - 2 * n);
        break;
    case SdReply48bits:
    case SdReply48bitsAndBusy:
        mmc->rsp[7] = half(1);
        mmc->rsp[6] = half(3);
        break;
    case SdReplyNone: break;
    }
}

static void omapMmcPrvCmdSend(OmapMmc* mmc)
{
    const uint8_t index = mmc->cmd & CMD_INDEX;
    mmc->stat &= STAT_KEPT_BY_CMD;
    // Cleared, so that the trace of a command without reply shows zeros.
    uint8_t reply[REPLY_MAX] = {};
    const SdReplyType r = mmc->vsd ? vsdCommand(mmc->vsd, index, mmc->arg, reply) : SdReplyNone;
    mmc->stat |= omapMmcPrvReplyCheck((mmc->cmd & CMD_RSP) >> CMD_RSP_SHIFT, mmc->cmd & CMD_BUSY, r);
    fprintf(stderr, "MMC CMD %d(0x%08x) -> %d, %02x %02x %02x %02x %02x %02x\n", index, (unsigned)mmc->arg, int(r),
            reply[0], reply[1], reply[2], reply[3], reply[4], reply[5]);
    if ((index == 1 || (index == 41 && mmc->wasAcmd)) && !(reply[1] & OCR_POWER_UP_DONE))
        mmc->stat |= STAT_OCRB | STAT_CCRC;
    if (mmc->cmd & CMD_BUSY)
        mmc->stat |= STAT_CB | STAT_EOFB;
    mmc->stat |= STAT_EOC;
    omapMmcPrvTakeReply(mmc, r, reply);
    // Any other command ends a transfer; the buffer keeps what it holds.
    mmc->dataXferActive = (mmc->cmd & CMD_TYPE) == CMD_TYPE_ADTC;
    if (mmc->dataXferActive && omapMmcPrvFromCard(mmc))
        omapMmcPrvDataXferAdvance(mmc);
    mmc->wasAcmd = index == 55;
    omapMmcPrvRecalcIrqAndDma(mmc);
}

static void omapMmcPrvFifoR(OmapMmc* mmc, uint32_t* valP)
{
    if (mmc->bufferBytes < 2)
        emuStop("FIFO R when buffer has %u bytes\n", mmc->bufferBytes);
    *valP = mmc->buffer[0] | mmc->buffer[1] << 8;
    mmc->bufferBytes -= 2;
    memmove(mmc->buffer, mmc->buffer + 2, mmc->bufferBytes);
    if (!mmc->bufferBytes)
        omapMmcPrvDataXferAdvance(mmc);
    omapMmcPrvRecalcIrqAndDma(mmc);
}

static void omapMmcPrvFifoW(OmapMmc* mmc, uint16_t val)
{
    // Signed: a block length cut below what the buffer holds leaves no room.
    if (int(mmc->blen) - int(mmc->bufferBytes) < 2)
        emuStop("FIFO W when buffer has %u bytes of a %u byte block\n", mmc->bufferBytes, mmc->blen);
    mmc->buffer[mmc->bufferBytes++] = uint8_t(val);
    mmc->buffer[mmc->bufferBytes++] = uint8_t(val >> 8);
    if (mmc->bufferBytes == mmc->blen)
        omapMmcPrvDataXferAdvance(mmc);
    omapMmcPrvRecalcIrqAndDma(mmc);
}

[[noreturn]] static void omapMmcPrvDoSpiXfer(OmapMmc*)
{
    emuStop("MMC SPI XFER\n");
}

// BLEN and NBLK hold one less than their count.
static void omapMmcPrvCountReg(uint16_t& count, bool write, uint32_t& v)
{
    if (write)
        count = uint16_t((v & BLEN_NBLK_MASK) + 1);
    else
        v = count ? count - 1u : 0;
}

// ARGL and ARGH: a half of the argument.
static void omapMmcPrvHalfReg(uint32_t& word, unsigned shift, bool write, uint32_t& v)
{
    if (write)
        word = (word & ~(0xFFFFu << shift)) | (v & 0xFFFF) << shift;
    else
        v = word >> shift & 0xFFFF;
}

// A register whose write changes the lines.
static bool omapMmcPrvLinesReg(OmapMmc* mmc, uint16_t& field, uint16_t mask, bool write, uint32_t& v)
{
    omapRegPlain(field, mask, write, v);
    if (write)
        omapMmcPrvRecalcIrqAndDma(mmc);
    return true;
}

static bool omapMmcPrvReg(OmapMmc* mmc, uint32_t off, bool write, uint32_t& v)
{
    if (off >= reg::RSP0) {
        if (!write)
            v = mmc->rsp[(off - reg::RSP0) / 4];
        return !write;
    }
    switch (off) {
    case reg::CMD:
        omapRegPlain(mmc->cmd, 0xFFFF, write, v);
        if (write)
            omapMmcPrvCmdSend(mmc);
        return true;
    case reg::ARGL: omapMmcPrvHalfReg(mmc->arg, 0, write, v); return true;
    case reg::ARGH: omapMmcPrvHalfReg(mmc->arg, 16, write, v); return true;
    case reg::CON: omapRegPlain(mmc->con, CON_MASK, write, v); return true;
    case reg::STAT:
        if (!write) {
            v = mmc->stat;
            return true;
        }
        mmc->stat &= ~(v & STAT_IE_BITS);
        omapMmcPrvRecalcIrqAndDma(mmc);
        return true;
    case reg::IE: return omapMmcPrvLinesReg(mmc, mmc->ie, STAT_IE_BITS, write, v);
    case reg::BUF: return omapMmcPrvLinesReg(mmc, mmc->bufCfg, BUF_MASK, write, v);
    case reg::CTO: omapRegPlain(mmc->cto, 0xFF, write, v); return true;
    case reg::DTO: omapRegPlain(mmc->dto, 0xFFFF, write, v); return true;
    case reg::DATA:
        if (write)
            omapMmcPrvFifoW(mmc, uint16_t(v));
        else
            omapMmcPrvFifoR(mmc, &v);
        return true;
    case reg::BLEN: omapMmcPrvCountReg(mmc->blen, write, v); return true;
    case reg::NBLK: omapMmcPrvCountReg(mmc->nblk, write, v); return true;
    case reg::SPI:
        omapRegPlain(mmc->spi, SPI_MASK, write, v);
        if (write && (v & SPI_XFER))
            omapMmcPrvDoSpiXfer(mmc);
        return true;
    case reg::SDIO: omapRegPlain(mmc->sdio, SDIO_MASK, write, v); return true;
    case reg::SYST: omapRegPlain(mmc->syst, SYST_MASK, write, v); return true;
    case reg::REV:
        if (!write)
            v = REV_VALUE;
        return !write;
    default: return false;
    }
}

// The registers sit 4 bytes apart and take 2- and 4-byte accesses; the block
// is aligned to 0x80.
static constexpr OmapRegBlock<OmapMmc> kBlock = {"omapMmcPrvMemAccessF", OMAP_ACCESS_2 | OMAP_ACCESS_4, 0x7F,
                                                 omapMmcPrvReg};

OmapMmc* omapMmcInit(ArmMem* physMem, SocIc* ic, SocDma* dma)
{
    OmapMmc* mmc = unitAlloc<OmapMmc>("cannot alloc MMC");
    mmc->syst = SYST_RESET;
    mmc->dma = dma;
    mmc->ic = ic;
    unitRegionAdd(physMem, OMAP_MMC_BASE, OMAP_MMC_SIZE, omapRegBlockAccessF<OmapMmc, kBlock>, mmc,
                  "cannot add MMC to MEM\n");
    return mmc;
}

void omapMmcInsert(OmapMmc* mmc, VSD* vsd)
{
    mmc->vsd = vsd;
}
