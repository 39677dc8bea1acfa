// OMAP system DMA controller. Nine logical channels; each copies a block of
// frames of elements (1, 2 or 4 bytes) from a source to a destination
// address, both stepping by their own addressing mode. An unsynchronised
// channel moves its whole block in one periodic step; a channel synchronised
// on a request line moves one element, or one frame in frame-synchronised
// mode, per step while that line is high. The units drive the lines; the
// controller only records them and never lowers one itself.
//
// The guest programs the parameter registers; enabling a channel copies them
// into the running set, so the next block can be programmed while one runs.
// At the end of a block an auto-initialising channel starts again: with the
// same parameters in repeat mode, with the new ones once the guest marked the
// end of programming, and otherwise it goes on from where it stands until
// that mark comes (the mark then restarts it at once).
//
// Channels 0-2 share their interrupt with channels 6-8; reading one's status
// shows the other's too and clears both. The lines follow the status bits
// only at the periodic step. The global control register and the progress
// counter are stored only: priorities, the memory-port parameters of CSDP
// and the LCD channel are not modelled.
#include "omap_DMA.h"

#include "omap_Access.h"
#include "omap_IC.h"
#include "soc_IC.h"
#include "util.h"

namespace reg {
constexpr uint32_t GCR = 0x00;
// Per channel, within its 0x40 bytes; all 16 bits wide.
constexpr uint32_t CSDP = 0x00;
constexpr uint32_t CCR = 0x02;
constexpr uint32_t CICR = 0x04;
constexpr uint32_t CSR = 0x06;
constexpr uint32_t CSSA_L = 0x08;
constexpr uint32_t CSSA_U = 0x0A;
constexpr uint32_t CDSA_L = 0x0C;
constexpr uint32_t CDSA_U = 0x0E;
constexpr uint32_t CEN = 0x10;
constexpr uint32_t CFN = 0x12;
constexpr uint32_t CFI = 0x14;
constexpr uint32_t CEI = 0x16;
constexpr uint32_t CPC = 0x18;
}  // namespace reg

static constexpr unsigned NUM_CHANNELS = 9;
static constexpr unsigned CH_SHIFT = 6;  // 0x40 bytes per channel
static constexpr uint32_t CH_REG_MASK = (1u << CH_SHIFT) - 1;
static constexpr unsigned NUM_REQS = 32;

static constexpr uint8_t GCR_RESET = 0x08;
static constexpr uint8_t GCR_MASK = 0x0C;

static constexpr uint16_t CSDP_DATA_TYPE = 0x0003;  // element size: 1 << code bytes
static constexpr uint16_t DATA_TYPE_BAD = 3;

static constexpr uint16_t CCR_SYNC = 0x001F;
static constexpr uint16_t CCR_FS = 1u << 5;  // a request moves a frame
static constexpr uint16_t CCR_EN = 1u << 7;
static constexpr uint16_t CCR_AUTO_INIT = 1u << 8;
static constexpr uint16_t CCR_REPEAT = 1u << 9;
static constexpr uint16_t CCR_READS_0 = 1u << 10;
static constexpr uint16_t CCR_END_PROG = 1u << 11;
static constexpr unsigned CCR_SRC_AMODE_SHIFT = 12;
static constexpr unsigned CCR_DST_AMODE_SHIFT = 14;

static constexpr uint16_t CSR_HALF = 1u << 2;
static constexpr uint16_t CSR_FRAME = 1u << 3;
static constexpr uint16_t CSR_LAST = 1u << 4;
static constexpr uint16_t CSR_BLOCK = 1u << 5;
static constexpr uint16_t CSR_SYNC = 1u << 6;  // request seen; not gated by CICR
static constexpr uint16_t CSR_IRQ_BITS = 0x3F;
static constexpr uint16_t CSR_OWN_READ = 0x7F;
static constexpr uint16_t CSR_FRIEND_READ = 0x1FF;  // in bits 15:7
static constexpr unsigned CSR_FRIEND_SHIFT = 7;

static constexpr uint8_t CICR_RESET = 0x03;
static constexpr uint8_t CICR_MASK = 0x3F;

enum DmaAddrMode : uint8_t {
    DmaAddrConstant = 0,
    DmaAddrPostIncrement = 1,
    DmaAddrSingleIndex = 2,
    DmaAddrDoubleIndex = 3,
};

struct DmaChannelCfg {
    uint32_t src, dst;
    uint16_t cen;  // elements per frame
    uint16_t cfn;  // frames per block
    int16_t cfi, cei;
};

struct DmaChannel {
    uint16_t csdp, ccr, csr, cpc;
    uint8_t cicr;
    DmaChannelCfg programming;  // as the guest sees it
    DmaChannelCfg active;       // the running block's
    uint16_t curElemIdx, curFrameIdx;
    uint32_t curSrcAddr, curDstAddr;
    bool waitingForEndProg;
    uint8_t irqNo;
    DmaChannel* friendChannel;  // shares the interrupt
};

struct SocDma {
    SocIc* ic;
    ArmMem* mem;
    SocWake wake;
    uint32_t pendingReqs;
    DmaChannel ch[NUM_CHANNELS];
    uint8_t gcr;
};

static constexpr uint8_t kChannelIrq[NUM_CHANNELS] = {
    OMAP_I_DMA_CH0_CH6, OMAP_I_DMA_CH1_CH7, OMAP_I_DMA_CH2_CH8, OMAP_I_DMA_CH3, OMAP_I_DMA_CH4,
    OMAP_I_DMA_CH5,     OMAP_I_DMA_CH0_CH6, OMAP_I_DMA_CH1_CH7, OMAP_I_DMA_CH2_CH8,
};
static constexpr unsigned FRIEND_DISTANCE = 6;  // channel n and n + 6 pair up
static constexpr unsigned NUM_PAIRS = 3;

static void socDmaPrvChannelInitialize(SocDma*, DmaChannel* ch, bool copyCfg)
{
    if (copyCfg)
        ch->active = ch->programming;
    ch->curElemIdx = 0;
    ch->curFrameIdx = 0;
    ch->cpc = 0;
    ch->waitingForEndProg = false;
    ch->curSrcAddr = ch->active.src;
    ch->curDstAddr = ch->active.dst;
}

// Enabling (re)starts the block, even on a running channel; clearing the
// enable stops the channel where it stands. The end-of-programming mark
// restarts a channel that waits for it and otherwise stays set for the next
// block end.
static void socDmaPrvCcrWrite(SocDma* dma, DmaChannel* ch, uint16_t v)
{
    if (v & CCR_EN) {
        ch->ccr = v & ~CCR_READS_0;
        socDmaPrvChannelInitialize(dma, ch, true);
    } else {
        ch->ccr = v & ~(CCR_READS_0 | CCR_EN);
    }
    if ((v & CCR_END_PROG) && ch->waitingForEndProg) {
        socDmaPrvChannelInitialize(dma, ch, true);
        ch->ccr &= ~CCR_END_PROG;
    }
}

// The channel's own status with its partner's above it; the read clears
// both but for the request-seen bit.
static uint16_t socDmaPrvCsrRead(DmaChannel* ch)
{
    DmaChannel* other = ch->friendChannel;
    uint16_t v = ch->csr & CSR_OWN_READ;
    ch->csr &= CSR_SYNC;
    if (other) {
        v |= uint16_t((other->csr & CSR_FRIEND_READ) << CSR_FRIEND_SHIFT);
        other->csr &= CSR_SYNC;
    }
    return v;
}

static void socDmaPrvHalf(uint32_t& field, bool upper, bool write, uint32_t& v)
{
    const unsigned shift = upper ? 16 : 0;
    if (write)
        field = (field & ~(0xFFFFu << shift)) | (v & 0xFFFF) << shift;
    else
        v = field >> shift & 0xFFFF;
}

template <typename T>
static void socDmaPrvField(T& field, bool write, uint32_t& v)
{
    if (write)
        field = T(v);
    else
        v = uint16_t(field);
}

static bool socDmaPrvChReg(SocDma* dma, uint32_t off, bool write, uint32_t& v)
{
    const uint32_t n = off >> CH_SHIFT;
    if (n >= NUM_CHANNELS)
        return false;
    DmaChannel* ch = &dma->ch[n];
    DmaChannelCfg& cfg = ch->programming;
    // Any access may start a channel or change what its line reports (a
    // status read clears the status): the periodic step is due.
    socWakeUp(dma->wake);
    switch (off & CH_REG_MASK) {
    case reg::CSDP: socDmaPrvField(ch->csdp, write, v); return true;
    case reg::CCR:
        if (write)
            socDmaPrvCcrWrite(dma, ch, uint16_t(v));
        else
            v = ch->ccr;
        return true;
    case reg::CICR:
        if (write) {
            ch->cicr = v & CICR_MASK;
            ch->csr &= v & CICR_MASK;
        } else {
            v = ch->cicr;
        }
        return true;
    case reg::CSR:
        if (!write)
            v = socDmaPrvCsrRead(ch);
        return true;
    case reg::CSSA_L:
    case reg::CSSA_U: socDmaPrvHalf(cfg.src, (off & CH_REG_MASK) == reg::CSSA_U, write, v); return true;
    case reg::CDSA_L:
    case reg::CDSA_U: socDmaPrvHalf(cfg.dst, (off & CH_REG_MASK) == reg::CDSA_U, write, v); return true;
    case reg::CEN: socDmaPrvField(cfg.cen, write, v); return true;
    case reg::CFN: socDmaPrvField(cfg.cfn, write, v); return true;
    case reg::CFI: socDmaPrvField(cfg.cfi, write, v); return true;
    case reg::CEI: socDmaPrvField(cfg.cei, write, v); return true;
    case reg::CPC:
        if (!write)
            v = ch->cpc;
        return true;
    default: return false;
    }
}

static bool socDmaPrvCtrlReg(SocDma* dma, uint32_t off, bool write, uint32_t& v)
{
    if (off != reg::GCR)
        return false;
    omapRegPlain(dma->gcr, GCR_MASK, write, v);
    return true;
}

static constexpr OmapRegBlock<SocDma> kCtrlBlock = {"socDmaPrvCtrlMemAccessF", OMAP_ACCESS_2 | OMAP_ACCESS_4,
                                                    OMAP_DMA_SIZE - 1, socDmaPrvCtrlReg};
// The channel block starts at a multiple of 0x400, so the low ten address
// bits are the offset.
static constexpr OmapRegBlock<SocDma> kChsBlock = {"socDmaPrvChsMemAccessF", OMAP_ACCESS_2 | OMAP_ACCESS_ANY_ADDR,
                                                   0x3FF, socDmaPrvChReg};
static_assert((OMAP_DMA_CHS_BASE & 0x3FF) == 0 && OMAP_DMA_CHS_SIZE <= 0x400);

SocDma* socDmaInit(ArmMem* physMem, SocIc* ic)
{
    SocDma* dma = unitAlloc<SocDma>("cannot alloc DMA");
    dma->ic = ic;
    dma->mem = physMem;
    dma->gcr = GCR_RESET;
    for (unsigned n = 0; n < NUM_CHANNELS; n++) {
        dma->ch[n].cicr = CICR_RESET;
        dma->ch[n].irqNo = kChannelIrq[n];
    }
    for (unsigned n = 0; n < NUM_PAIRS; n++) {
        dma->ch[n].friendChannel = &dma->ch[n + FRIEND_DISTANCE];
        dma->ch[n + FRIEND_DISTANCE].friendChannel = &dma->ch[n];
    }
    unitRegionAdd(physMem, OMAP_DMA_BASE, OMAP_DMA_SIZE, omapRegBlockAccessF<SocDma, kCtrlBlock>, dma,
                  "cannot add DMA control to MEM\n");
    unitRegionAdd(physMem, OMAP_DMA_CHS_BASE, OMAP_DMA_CHS_SIZE, omapRegBlockAccessF<SocDma, kChsBlock>, dma,
                  "cannot add DMA channels to MEM\n");
    return dma;
}

void socDmaExternalReq(SocDma* dma, uint_fast8_t chNum, bool requested)
{
    if (chNum >= NUM_REQS)
        return;
    if (requested)
        dma->pendingReqs |= 1u << chNum;
    else
        dma->pendingReqs &= ~(1u << chNum);
}

// The step after an element. The index modes count from the address just
// past the element; the double-index mode takes the frame index after the
// last element of a frame (curElemIdx already back at 0).
static uint32_t socDmaPrvAdjustAddress(SocDma*, const DmaChannel* ch, uint32_t addr, unsigned accessSz,
                                       unsigned mode)
{
    switch (mode) {
    case DmaAddrPostIncrement: return addr + accessSz;
    case DmaAddrSingleIndex: return addr + accessSz + uint32_t(int32_t(ch->active.cei)) - 2;
    case DmaAddrDoubleIndex:
        return addr + accessSz + uint32_t(int32_t(ch->curElemIdx ? ch->active.cei : ch->active.cfi)) - 1;
    default: return addr;
    }
}

// The status bits the channel may set are those its CICR enables.
static void socDmaPrvStatus(DmaChannel* ch, uint16_t bit)
{
    ch->csr |= bit & ch->cicr;
}

static void socDmaPrvElement(SocDma* dma, DmaChannel* ch, unsigned size)
{
    // The index modes let the addresses fall anywhere.
    uint8_t buf[4];
    memAccessAnyAlign(dma->mem, ch->curSrcAddr, size, MEM_ACCESS_TYPE_READ, buf);
    memAccessAnyAlign(dma->mem, ch->curDstAddr, size, MEM_ACCESS_TYPE_WRITE, buf);

    if (++ch->curElemIdx == ch->active.cen) {
        ch->curElemIdx = 0;
        socDmaPrvStatus(ch, CSR_FRAME);
        if (++ch->curFrameIdx == ch->active.cfn)
            ch->curFrameIdx = 0;
    }
    ch->curSrcAddr = socDmaPrvAdjustAddress(dma, ch, ch->curSrcAddr, size, ch->ccr >> CCR_SRC_AMODE_SHIFT & 3);
    ch->curDstAddr = socDmaPrvAdjustAddress(dma, ch, ch->curDstAddr, size, ch->ccr >> CCR_DST_AMODE_SHIFT & 3);
    if (ch->curFrameIdx == ch->active.cfn - 1)
        socDmaPrvStatus(ch, CSR_LAST);
    if (ch->curElemIdx >= ch->active.cen / 2)
        socDmaPrvStatus(ch, CSR_HALF);
}

static void socDmaPrvBlockEnd(SocDma* dma, DmaChannel* ch)
{
    socDmaPrvStatus(ch, CSR_BLOCK);
    if (!(ch->ccr & CCR_AUTO_INIT)) {
        ch->ccr &= ~CCR_EN;
    } else if (ch->ccr & CCR_REPEAT) {
        socDmaPrvChannelInitialize(dma, ch, false);
    } else if (ch->ccr & CCR_END_PROG) {
        socDmaPrvChannelInitialize(dma, ch, true);
        ch->ccr &= ~CCR_END_PROG;
    } else {
        ch->waitingForEndProg = true;
    }
}

// How many elements the channel moves at this step: its whole block when
// unsynchronised; an element or a frame when its request is high; none (and
// false) when it waits for its request.
static bool socDmaPrvElemCount(SocDma* dma, DmaChannel* ch, uint32_t* count)
{
    const unsigned req = ch->ccr & CCR_SYNC;
    if (!req) {
        *count = uint32_t(ch->active.cen) * ch->active.cfn;
        return true;
    }
    if (!(dma->pendingReqs >> req & 1)) {
        ch->csr &= ~CSR_SYNC;
        return false;
    }
    ch->csr |= CSR_SYNC;
    *count = (ch->ccr & CCR_FS) ? ch->active.cen : 1;
    return true;
}

// The channel's line: its status or its partner's.
static bool socDmaPrvIrqLevel(const DmaChannel* ch)
{
    const DmaChannel* other = ch->friendChannel;
    return (ch->csr & CSR_IRQ_BITS) || (other && (other->csr & CSR_IRQ_BITS));
}

static void socDmaPrvChannelActIfNeeded(SocDma* dma, DmaChannel* ch)
{
    uint32_t count;
    if ((ch->ccr & CCR_EN) && socDmaPrvElemCount(dma, ch, &count)) {
        const unsigned dataType = ch->csdp & CSDP_DATA_TYPE;
        if (dataType == DATA_TYPE_BAD)
            emuStop("DMA.ch[%u].CDSP.DATA_TYPE = 3\n", unsigned(ch - dma->ch));
        while (count--)
            socDmaPrvElement(dma, ch, 1u << dataType);
        if (!ch->curElemIdx && !ch->curFrameIdx)
            socDmaPrvBlockEnd(dma, ch);
    }
    socIcInt(dma->ic, ch->irqNo, socDmaPrvIrqLevel(ch));
}

void socDmaSetWake(SocDma* dma, SocWake wake)
{
    dma->wake = wake;
}

bool socDmaIdle(const SocDma* dma)
{
    for (const DmaChannel& ch : dma->ch)
        if ((ch.ccr & CCR_EN) || socIcReportActs(dma->ic, ch.irqNo, socDmaPrvIrqLevel(&ch)))
            return false;
    return true;
}

void socDmaPeriodic(SocDma* dma)
{
    for (DmaChannel& ch : dma->ch)
        socDmaPrvChannelActIfNeeded(dma, &ch);
}
