// OMAP McBSP. The registers are 16 bits wide; reads take 2-byte accesses
// only, writes 2- or 4-byte ones (the low half is written). Nothing is ever
// received, so DRR reads 0, and nothing is sent: a DXR1 write only shows the
// transmitter as busy (XRDY clear, XEMPTY set) until SPCR2 is written again.
// The receive status bits of SPCR1 are not writable; they clear when the
// receiver leaves reset. Digital loopback and the multichannel modes stop the
// emulation.
#include "omap_McBSP.h"

#include "omap_Access.h"
#include "util.h"

#include <cstdio>
#include <cstring>

namespace reg {
constexpr uint32_t DRR2 = 0x00;
constexpr uint32_t DRR1 = 0x02;
constexpr uint32_t DXR2 = 0x04;
constexpr uint32_t DXR1 = 0x06;
constexpr uint32_t SPCR2 = 0x08;
constexpr uint32_t SPCR1 = 0x0A;
constexpr uint32_t RCR2 = 0x0C;
constexpr uint32_t RCR1 = 0x0E;
constexpr uint32_t XCR2 = 0x10;
constexpr uint32_t XCR1 = 0x12;
constexpr uint32_t SRGR2 = 0x14;
constexpr uint32_t SRGR1 = 0x16;
constexpr uint32_t MCR2 = 0x18;
constexpr uint32_t MCR1 = 0x1A;
constexpr uint32_t PCR = 0x24;
}  // namespace reg

// The channel-enable registers come in groups of four halfwords: RCERn,
// RCERn+1, XCERn, XCERn+1 for n = 0, 2, 4, 6 (RCERA/RCERB, XCERA/XCERB first,
// then RCERC-RCERH and XCERC-XCERH).
static constexpr uint32_t kCerGroup[4] = {0x1C, 0x26, 0x2E, 0x36};
static constexpr unsigned NUM_CER = 8;

// SPCR1
static constexpr uint16_t SPCR1_RRST = 1u << 0;  // receiver out of reset
static constexpr uint16_t SPCR1_RSTATUS = 0x000E;  // RRDY, RFULL, RSYNCERR
static constexpr uint16_t SPCR1_RO = 0x0006;       // RRDY, RFULL
static constexpr uint16_t SPCR1_MASK = 0xF8B9;
static constexpr uint16_t SPCR1_DLB = 1u << 15;
// SPCR2
static constexpr uint16_t SPCR2_XRST = 1u << 0;  // transmitter out of reset
static constexpr uint16_t SPCR2_XRDY = 1u << 1;
static constexpr uint16_t SPCR2_XEMPTY = 1u << 2;  // active low: set while DXR holds a word
static constexpr uint16_t SPCR2_MASK = 0x03F9;
// MCR1, MCR2
static constexpr uint16_t MCR_MASK = 0x03FD;
static constexpr uint16_t MCR1_RMCM = 1u << 0;
static constexpr uint16_t MCR2_XMCM = 3u << 0;

static constexpr uint16_t RCR1_XCR1_MASK = 0x7FE0;
static constexpr uint16_t PCR_MASK = 0x7FFF;

struct OmapMcBsp {
    SocDma* dma;
    SocIc* ic;
    uint32_t base;
    uint8_t irqNoTx, irqNoRx;
    uint8_t dmaNoTx, dmaNoRx;
    uint32_t drr;  // DRR2:DRR1
    uint32_t dxr;  // DXR2:DXR1
    uint16_t spcr1, spcr2;
    uint16_t rcr1, rcr2, xcr1, xcr2;
    uint16_t srgr1, srgr2;
    uint16_t mcr1, mcr2;
    uint16_t pcr;
    uint16_t rcer[NUM_CER], xcer[NUM_CER];
};

// The channel-enable register at `off`, or null when there is none there.
static uint16_t* omapMcBspPrvCer(OmapMcBsp* sp, uint32_t off)
{
    for (unsigned g = 0; g < 4; g++) {
        if (off < kCerGroup[g] || off >= kCerGroup[g] + 8 || (off & 1))
            continue;
        const unsigned i = (off - kCerGroup[g]) / 2;
        return &(i < 2 ? sp->rcer : sp->xcer)[2 * g + i % 2];
    }
    return nullptr;
}

static void omapMcBspPrvSpcr1Write(OmapMcBsp* sp, uint16_t v)
{
    uint16_t old = sp->spcr1;
    if (!(old & SPCR1_RRST) && (v & SPCR1_RRST))
        old &= ~SPCR1_RSTATUS;
    sp->spcr1 = (v & SPCR1_MASK) | (old & SPCR1_RO);
    if (v & SPCR1_DLB)
        emuStop("loopback not supported\n");
}

static bool omapMcBspPrvReg(OmapMcBsp* sp, uint32_t off, bool write, uint32_t& v)
{
    switch (off) {
    case reg::DRR2:
        if (!write)
            v = sp->drr >> 16;
        return !write;
    case reg::DRR1:
        if (!write)
            v = sp->drr & 0xFFFF;
        return !write;
    case reg::DXR2:
        if (write)
            sp->dxr = (sp->dxr & 0xFFFF) | v << 16;
        return write;
    case reg::DXR1:
        if (write) {
            sp->dxr = (sp->dxr & 0xFFFF0000) | v;
            sp->spcr2 = (sp->spcr2 & ~SPCR2_XRDY) | SPCR2_XEMPTY;
        }
        return write;
    case reg::SPCR2: omapRegPlain(sp->spcr2, SPCR2_MASK, write, v); return true;
    case reg::SPCR1:
        if (write)
            omapMcBspPrvSpcr1Write(sp, uint16_t(v));
        else
            v = sp->spcr1;
        return true;
    case reg::RCR2: omapRegPlain(sp->rcr2, 0xFFFF, write, v); return true;
    case reg::RCR1: omapRegPlain(sp->rcr1, RCR1_XCR1_MASK, write, v); return true;
    case reg::XCR2: omapRegPlain(sp->xcr2, 0xFFFF, write, v); return true;
    case reg::XCR1: omapRegPlain(sp->xcr1, RCR1_XCR1_MASK, write, v); return true;
    case reg::SRGR2: omapRegPlain(sp->srgr2, 0xFFFF, write, v); return true;
    case reg::SRGR1: omapRegPlain(sp->srgr1, 0xFFFF, write, v); return true;
    case reg::MCR2:
        omapRegPlain(sp->mcr2, MCR_MASK, write, v);
        if (write && (v & MCR2_XMCM))
            emuStop("multichannel TX mode not supported\n");
        return true;
    case reg::MCR1:
        omapRegPlain(sp->mcr1, MCR_MASK, write, v);
        if (write && (v & MCR1_RMCM))
            emuStop("multichannel RX mode not supported\n");
        return true;
    case reg::PCR: omapRegPlain(sp->pcr, PCR_MASK, write, v); return true;
    default:
        if (uint16_t* cer = omapMcBspPrvCer(sp, off)) {
            omapRegPlain(*cer, 0xFFFF, write, v);
            return true;
        }
        return false;  // 0x3E
    }
}

// Reads take 2-byte accesses only; a 4-byte write writes its low half.
static bool omapMcBspPrvMemAccessF(void* userData, uint32_t pa, uint_fast8_t size, bool write, void* buf)
{
    OmapMcBsp* sp = static_cast<OmapMcBsp*>(userData);
    if (size != 2 && !(write && size == 4))
        return unitBadAccess("omapMcBspPrvMemAccessF", write, size, pa);
    uint16_t half = 0;
    if (write)
        memcpy(&half, buf, 2);
    uint32_t v = half;
    if (!omapMcBspPrvReg(sp, pa - sp->base, write, v))
        return false;
    if (!write) {
        half = uint16_t(v);
        memcpy(buf, &half, 2);
    }
    return true;
}

OmapMcBsp* omapMcBspInit(ArmMem* physMem, SocIc* ic, SocDma* dma, uint32_t base, uint8_t irqNoTx, uint8_t irqNoRx,
                         uint8_t dmaNoTx, uint8_t dmaNoRx)
{
    char msg[48];
    snprintf(msg, sizeof msg, "cannot alloc McBSP @ 0x%08x", (unsigned)base);
    OmapMcBsp* sp = unitAlloc<OmapMcBsp>(msg);
    sp->dma = dma;
    sp->ic = ic;
    sp->base = base;
    sp->irqNoTx = irqNoTx;
    sp->irqNoRx = irqNoRx;
    sp->dmaNoTx = dmaNoTx;
    sp->dmaNoRx = dmaNoRx;
    snprintf(msg, sizeof msg, "cannot add McBSP @ 0x%08x to MEM\n", (unsigned)base);
    unitRegionAdd(physMem, base, OMAP_McBSP_SIZE, omapMcBspPrvMemAccessF, sp, msg);
    return sp;
}

// A receiver or transmitter held in reset keeps its DMA request up, so that a
// channel synchronised on it moves on; the port never lowers the request.
void omapMcBspPeriodic(OmapMcBsp* sp)
{
    if (!(sp->spcr1 & SPCR1_RRST))
        socDmaExternalReq(sp->dma, sp->dmaNoRx, true);
    if (!(sp->spcr2 & SPCR2_XRST))
        socDmaExternalReq(sp->dma, sp->dmaNoTx, true);
}
