// PXA DMA controller. Each of the 32 channels copies between guest memory and
// unit registers, either from a chain of four-word descriptors in memory or,
// in no-descriptor mode, from DSADR/DTADR/DCMD written directly. Data moves
// only in the periodic step, a burst of up to 32 bytes at a time.
//
// Request lines are levels: the controller keeps the level every unit drives
// on each request number, and a channel sees a request (DCSR REQPEND) while
// any request mapped to it by DRCMR is high. So a unit that raised its line
// before the driver mapped the request or started the channel is served as
// soon as both are done; nothing is forgotten at a channel start.
//
// A channel without flow control runs through its descriptors in one step
// until one stops it or has length 0, but never more than MAX_BURSTS_PER_CALL
// bursts: a chain that loops back on itself without a stop bit goes on in the
// next step instead of holding the emulator here.
//
// Not modelled: bus errors (a transfer the bus refuses stops the emulation),
// the end-of-receive and request-after-stop events (EORINT, RASINTR are kept
// for the guest to clear, never set), and the PXA27x's DPCSR and DRQSR
// registers, whose accesses fail.
#include "pxa_DMA.h"

#include "pxa_IC.h"
#include "util.h"

#include <algorithm>
#include <bit>
#include <cstring>

namespace reg {
constexpr uint32_t DCSR0 = 0x000;
constexpr uint32_t DCSR31 = 0x07C;
constexpr uint32_t DALGN = 0x0A0;
constexpr uint32_t DINT = 0x0F0;
constexpr uint32_t DRCMR0 = 0x100;
constexpr uint32_t DRCMR63 = 0x1FC;
// DDADR, DSADR, DTADR and DCMD of each channel, 16 bytes a channel.
constexpr uint32_t DDADR0 = 0x200;
constexpr uint32_t DCMD31 = 0x3FC;
constexpr uint32_t DRCMR64 = 0x1100;
constexpr uint32_t DRCMR74 = 0x1128;
// No request maps to the rest of the DRCMR64 page: it reads 0 and ignores
// writes, as a guest that clears the page whole expects.
constexpr uint32_t DRCMR_UNUSED = 0x112C;
constexpr uint32_t DRCMR_UNUSED_END = 0x11FC;
}  // namespace reg

// Channel register index within a channel's 16 bytes.
enum : unsigned { CH_DDADR, CH_DSADR, CH_DTADR, CH_DCMD };

// DCSR
static constexpr uint32_t CSR_RUN = 1u << 31;
static constexpr uint32_t CSR_NODESCFETCH = 1u << 30;
static constexpr uint32_t CSR_STOPIRQEN = 1u << 29;
static constexpr uint32_t CSR_SETCMPST = 1u << 25;
static constexpr uint32_t CSR_CLRCMPST = 1u << 24;
static constexpr uint32_t CSR_MASKRUN = 1u << 22;
static constexpr uint32_t CSR_CMPST = 1u << 10;
static constexpr uint32_t CSR_REQPEND = 1u << 8;
static constexpr uint32_t CSR_STOPINTR = 1u << 3;
static constexpr uint32_t CSR_ENDINTR = 1u << 2;
static constexpr uint32_t CSR_STARTINTR = 1u << 1;
static constexpr uint32_t CSR_BUSERRINTR = 1u << 0;
// How a DCSR write treats each bit: status the controller keeps, bits taken
// from the written value, status bits cleared by writing 1.
static constexpr uint32_t CSR_KEPT = 0x0000031F;
static constexpr uint32_t CSR_WRITABLE = 0xFCC00400;
static constexpr uint32_t CSR_W1C = 0x00000217;
static constexpr uint32_t CSR_RESET = CSR_STOPINTR;

// DCMD
static constexpr uint32_t CR_LEN = 0x1FFF;
static constexpr unsigned CR_WIDTH_SHIFT = 14;
static constexpr unsigned CR_SIZE_SHIFT = 16;
static constexpr uint32_t CR_ENDIRQEN = 1u << 21;
static constexpr uint32_t CR_STARTIRQEN = 1u << 22;
static constexpr uint32_t CR_FLOWTRG = 1u << 28;
static constexpr uint32_t CR_FLOWSRC = 1u << 29;
static constexpr uint32_t CR_INCTRGADDR = 1u << 30;
static constexpr uint32_t CR_INCSRCADDR = 1u << 31;

// DDADR
static constexpr uint32_t DAR_STOP = 1u << 0;
static constexpr uint32_t DAR_BREN = 1u << 1;
static constexpr uint32_t DAR_ADDR = ~0xFu;
// With DAR_BREN and CSR_CMPST the alternate descriptor 32 bytes on is taken.
static constexpr uint32_t DESCR_BRANCH_OFFSET = 32;

// DRCMR
static constexpr uint8_t CMR_MAPVLD = 0x80;
static constexpr uint8_t CMR_CHLNUM = 0x1F;

static constexpr unsigned NUM_CHANNELS = 32;
static constexpr unsigned MAX_BURSTS_PER_CALL = 1024;

struct PxaDmaChannel {
    uint32_t DAR, SAR, TAR, CR, CSR;
    // SAR, TAR and CR written since the channel last stopped: all three start
    // a channel in no-descriptor mode.
    bool dsAddrWriten, dtAddrWriten, dcmdAddrWritten;
};

struct SocDma {
    SocIc* ic;
    ArmMem* mem;
    SocWake wake;
    uint32_t dalgn;
    uint32_t DINT;
    uint32_t running;  // a bit per running channel: the ones with work
    PxaDmaChannel channels[NUM_CHANNELS];
    uint8_t CMR[PXA_DMA_NUM_REQUESTS];
    bool reqLine[PXA_DMA_NUM_REQUESTS];  // the level each unit drives
};

static bool socDmaPrvRunningBy(uint32_t csr)
{
    return (csr & CSR_RUN) && !(csr & CSR_STOPINTR);
}

static bool socDmaPrvChannelRunning(const PxaDmaChannel* ch)
{
    return socDmaPrvRunningBy(ch->CSR);
}

// Follows a change of the channel's status: its bit in DINT and the
// interrupt, and its bit in the running set. Every change of RUN or STOPINTR
// is followed by this call before the periodic step looks again.
static void socDmaPrvChannelRecalc(SocDma* dma, unsigned chNum)
{
    const uint32_t csr = dma->channels[chNum].CSR;
    if (socDmaPrvRunningBy(csr)) {
        if (!dma->running)
            socWakeUp(dma->wake);
        dma->running |= 1u << chNum;
    } else
        dma->running &= ~(1u << chNum);
    const bool pending = ((csr & CSR_STOPIRQEN) && (csr & CSR_STOPINTR)) ||
                         (csr & (CSR_ENDINTR | CSR_STARTINTR | CSR_BUSERRINTR));
    if (pending)
        dma->DINT |= 1u << chNum;
    else
        dma->DINT &= ~(1u << chNum);
    socIcInt(dma->ic, PXA_I_DMA, dma->DINT != 0);
}

// REQPEND follows the lines of every request that DRCMR maps to the channel.
static void socDmaPrvChannelReqRecalc(SocDma* dma, unsigned chNum)
{
    bool requested = false;
    for (unsigned r = 0; r < PXA_DMA_NUM_REQUESTS; r++)
        if (dma->reqLine[r] && (dma->CMR[r] & CMR_MAPVLD) && (dma->CMR[r] & CMR_CHLNUM) == chNum)
            requested = true;
    PxaDmaChannel* ch = &dma->channels[chNum];
    ch->CSR = requested ? ch->CSR | CSR_REQPEND : ch->CSR & ~CSR_REQPEND;
}

static void socDmaPrvRequestMapped(SocDma* dma, uint8_t cmr)
{
    if (cmr & CMR_MAPVLD)
        socDmaPrvChannelReqRecalc(dma, cmr & CMR_CHLNUM);
}

static void socDmaPrvChannelDescrFetch(SocDma* dma, PxaDmaChannel* ch)
{
    uint32_t addr = ch->DAR & DAR_ADDR;
    if ((ch->DAR & DAR_BREN) && (ch->CSR & CSR_CMPST))
        addr += DESCR_BRANCH_OFFSET;
    uint32_t descr[4];
    for (unsigned i = 0; i < 4; i++)
        memAccess(dma->mem, addr + 4 * i, 4, MEM_ACCESS_TYPE_READ, &descr[i]);
    ch->DAR = descr[0];
    ch->SAR = descr[1];
    ch->TAR = descr[2];
    ch->CR = descr[3];
    if (ch->CR & CR_STARTIRQEN)
        ch->CSR |= CSR_STARTINTR;
}

static void socDmaPrvChannelStop(PxaDmaChannel* ch)
{
    ch->dsAddrWriten = ch->dtAddrWriten = ch->dcmdAddrWritten = false;
    ch->CSR = (ch->CSR & ~CSR_RUN) | CSR_STOPINTR;
}

// A channel that is running now and was not running by `prev` starts: in
// descriptor mode with the fetch of the descriptor DDADR points at.
static void socDmaPrvChannelMaybeStart(SocDma* dma, PxaDmaChannel* ch, uint32_t prev)
{
    if (!socDmaPrvChannelRunning(ch) || socDmaPrvRunningBy(prev))
        return;
    if (!(ch->CSR & CSR_NODESCFETCH)) {
        ch->CR &= ~CR_LEN;
        socDmaPrvChannelDescrFetch(dma, ch);
    }
}

// On a running channel with nothing left to move: the end status, then the
// stop or the next descriptor. Reports whether it acted.
static bool socDmaPrvChannelCheckForEnd(SocDma* dma, PxaDmaChannel* ch)
{
    if (!socDmaPrvChannelRunning(ch) || (ch->CR & CR_LEN))
        return false;
    if (ch->CR & CR_ENDIRQEN)
        ch->CSR |= CSR_ENDINTR;
    if ((ch->CSR & CSR_NODESCFETCH) || (ch->DAR & DAR_STOP))
        socDmaPrvChannelStop(ch);
    else
        socDmaPrvChannelDescrFetch(dma, ch);
    return true;
}

static bool socDmaPrvChannelDoBurst(SocDma* dma, PxaDmaChannel* ch)
{
    const unsigned width = (ch->CR >> CR_WIDTH_SHIFT) & 3;
    if (!width)
        emuStop("DMA is on but WIDTH is misprogrammed\n");
    const unsigned piece = 1u << (width - 1);
    const unsigned n = std::min(4u << ((ch->CR >> CR_SIZE_SHIFT) & 3), unsigned(ch->CR & CR_LEN));
    if (n % piece)
        emuStop("cannot xfer %u bytes using %u-byte piece. Halting\n", n, piece);
    for (unsigned i = 0; i < n / piece; i++) {
        uint8_t data[4];
        // DALGN lets the guest align buffers to bytes.
        memAccessAnyAlign(dma->mem, ch->SAR, piece, MEM_ACCESS_TYPE_READ, data);
        memAccessAnyAlign(dma->mem, ch->TAR, piece, MEM_ACCESS_TYPE_WRITE, data);
        if (ch->CR & CR_INCSRCADDR)
            ch->SAR += piece;
        if (ch->CR & CR_INCTRGADDR)
            ch->TAR += piece;
        ch->CR -= piece;  // LEN sits in the low bits and holds at least a piece
    }
    return socDmaPrvChannelCheckForEnd(dma, ch);
}

// A flow-controlled channel moves one burst per step while its request is
// pending; one without flow control runs on until its length is 0.
static void socDmaPrvChannelActIfNeeded(SocDma* dma, unsigned chNum)
{
    PxaDmaChannel* ch = &dma->channels[chNum];
    if (!socDmaPrvChannelRunning(ch))
        return;
    bool acted = socDmaPrvChannelCheckForEnd(dma, ch);
    const bool flow = ch->CR & (CR_FLOWTRG | CR_FLOWSRC);
    const bool requested = ch->CSR & CSR_REQPEND;
    if (requested || !flow) {
        unsigned bursts = 0;
        // With a request the first burst goes even at length 0: its end check
        // moves the chain on.
        bool go = socDmaPrvChannelRunning(ch) && (requested || (ch->CR & CR_LEN));
        while (go && bursts++ < MAX_BURSTS_PER_CALL) {
            acted |= socDmaPrvChannelDoBurst(dma, ch);
            go = !flow && socDmaPrvChannelRunning(ch) && (ch->CR & CR_LEN);
        }
    }
    if (acted)
        socDmaPrvChannelRecalc(dma, chNum);
}

static void socDmaPrvChannelCsrWrite(SocDma* dma, unsigned chNum, uint32_t v)
{
    PxaDmaChannel* ch = &dma->channels[chNum];
    const uint32_t prev = ch->CSR;
    uint32_t csr = ((prev & CSR_KEPT) | (v & CSR_WRITABLE)) & ~(v & CSR_W1C);
    if (v & CSR_SETCMPST)
        csr |= CSR_CMPST;
    else if (v & CSR_CLRCMPST)
        csr &= ~CSR_CMPST;
    if (csr & CSR_MASKRUN)
        csr = (csr & ~CSR_RUN) | (prev & CSR_RUN);
    ch->CSR = csr;
    socDmaPrvChannelMaybeStart(dma, ch, prev);
    if ((prev & CSR_RUN) && !(ch->CSR & CSR_RUN))
        socDmaPrvChannelStop(ch);
    socDmaPrvChannelRecalc(dma, chNum);
}

static void socDmaPrvChannelRegWrite(SocDma* dma, unsigned chNum, unsigned reg, uint32_t v)
{
    PxaDmaChannel* ch = &dma->channels[chNum];
    const uint32_t prev = ch->CSR;
    const bool noDesc = prev & CSR_NODESCFETCH;
    bool start = false;
    switch (reg) {
    case CH_DDADR:
        ch->DAR = v;
        start = v && !noDesc;
        break;
    case CH_DSADR:
        ch->SAR = v;
        ch->dsAddrWriten = true;
        break;
    case CH_DTADR:
        ch->TAR = v;
        ch->dtAddrWriten = true;
        break;
    case CH_DCMD:
        ch->CR = v;
        ch->dcmdAddrWritten = true;
        break;
    }
    if (reg != CH_DDADR)
        start = noDesc && ch->dsAddrWriten && ch->dtAddrWriten && ch->dcmdAddrWritten;
    if (start) {
        ch->CSR &= ~CSR_STOPINTR;
        socDmaPrvChannelMaybeStart(dma, ch, prev);
    }
    // Leaving the stopped state or fetching a descriptor may change the
    // channel's interrupt.
    socDmaPrvChannelRecalc(dma, chNum);
}

static uint32_t socDmaPrvChannelRegRead(const SocDma* dma, unsigned chNum, unsigned reg)
{
    const PxaDmaChannel* ch = &dma->channels[chNum];
    switch (reg) {
    case CH_DDADR: return ch->DAR;
    case CH_DSADR: return ch->SAR;
    case CH_DTADR: return ch->TAR;
    default: return ch->CR;
    }
}

static void socDmaPrvCmrWrite(SocDma* dma, unsigned req, uint8_t v)
{
    const uint8_t old = dma->CMR[req];
    dma->CMR[req] = v;
    socDmaPrvRequestMapped(dma, old);
    socDmaPrvRequestMapped(dma, v);
}

static bool socDmaPrvRegRead(const SocDma* dma, uint32_t off, uint32_t* v)
{
    switch (off) {
    case reg::DCSR0 ... reg::DCSR31: *v = dma->channels[off / 4].CSR; return true;
    case reg::DALGN: *v = dma->dalgn; return true;
    case reg::DINT: *v = dma->DINT; return true;
    case reg::DRCMR0 ... reg::DRCMR63: *v = dma->CMR[(off - reg::DRCMR0) / 4]; return true;
    case reg::DRCMR64 ... reg::DRCMR74: *v = dma->CMR[64 + (off - reg::DRCMR64) / 4]; return true;
    case reg::DRCMR_UNUSED ... reg::DRCMR_UNUSED_END: *v = 0; return true;
    case reg::DDADR0 ... reg::DCMD31:
        *v = socDmaPrvChannelRegRead(dma, (off - reg::DDADR0) / 16, (off / 4) & 3);
        return true;
    default: return false;
    }
}

static bool socDmaPrvRegWrite(SocDma* dma, uint32_t off, uint32_t v)
{
    switch (off) {
    case reg::DCSR0 ... reg::DCSR31: socDmaPrvChannelCsrWrite(dma, off / 4, v); return true;
    case reg::DALGN: dma->dalgn = v; return true;
    case reg::DINT: return true;  // the channels' status makes it
    case reg::DRCMR0 ... reg::DRCMR63: socDmaPrvCmrWrite(dma, (off - reg::DRCMR0) / 4, uint8_t(v)); return true;
    case reg::DRCMR64 ... reg::DRCMR74:
        socDmaPrvCmrWrite(dma, 64 + (off - reg::DRCMR64) / 4, uint8_t(v));
        return true;
    case reg::DRCMR_UNUSED ... reg::DRCMR_UNUSED_END: return true;
    case reg::DDADR0 ... reg::DCMD31:
        socDmaPrvChannelRegWrite(dma, (off - reg::DDADR0) / 16, (off / 4) & 3, v);
        return true;
    default: return false;
    }
}

static bool socDmaPrvMemAccessF(void* userData, uint32_t pa, uint_fast8_t size, bool write, void* buf)
{
    SocDma* dma = static_cast<SocDma*>(userData);
    if (size != 4)
        return unitBadAccess("socDmaPrvMemAccessF", write, size, pa);
    const uint32_t off = (pa - PXA_DMA_BASE) & ~3u;
    uint32_t v;
    if (write) {
        memcpy(&v, buf, 4);
        return socDmaPrvRegWrite(dma, off, v);
    }
    if (!socDmaPrvRegRead(dma, off, &v))
        return false;
    memcpy(buf, &v, 4);
    return true;
}

SocDma* socDmaInit(ArmMem* physMem, SocIc* ic)
{
    SocDma* dma = unitAlloc<SocDma>("cannot alloc DMA");
    dma->ic = ic;
    dma->mem = physMem;
    for (PxaDmaChannel& ch : dma->channels)
        ch.CSR = CSR_RESET;
    unitRegionAdd(physMem, PXA_DMA_BASE, PXA_DMA_SIZE, socDmaPrvMemAccessF, dma, "cannot add DMA to MEM\n");
    return dma;
}

void socDmaSetWake(SocDma* dma, SocWake wake)
{
    dma->wake = wake;
}

bool socDmaIdle(const SocDma* dma)
{
    return !dma->running;
}

// Only running channels have work. The running set is read afresh after
// each channel, since a transfer may start or stop another channel through
// its registers: the channels are served in the order, and with the states,
// of one pass over all 32.
void socDmaPeriodic(SocDma* dma)
{
    for (unsigned i = 0; i < NUM_CHANNELS; i++) {
        const uint32_t ahead = dma->running >> i;
        if (!ahead)
            return;
        i += unsigned(std::countr_zero(ahead));
        socDmaPrvChannelActIfNeeded(dma, i);
    }
}

// The level is kept whether or not a channel takes the request yet: a later
// DRCMR write or channel start sees it.
void socDmaExternalReq(SocDma* dma, uint_fast8_t chNum, bool requested)
{
    if (chNum >= PXA_DMA_NUM_REQUESTS)
        emuStop("DMA request %u does not exist\n", unsigned(chNum));
    if (dma->reqLine[chNum] == requested)
        return;
    dma->reqLine[chNum] = requested;
    socDmaPrvRequestMapped(dma, dma->CMR[chNum]);
}
