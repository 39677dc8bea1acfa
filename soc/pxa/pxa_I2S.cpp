// PXA I2S controller: 16-entry transmit and receive FIFOs of 32-bit samples
// with status, interrupt and two DMA request lines. No codec is wired to the
// serial lines: each socI2sPeriodic is one sample period in which the sample
// shifted out is the sample shifted in, so a guest that plays sees its FIFO
// drain at a steady rate and a guest that records gets back what it played
// (silence while playback is off). The clock divider is only stored.
#include "pxa_I2S.h"

#include "pxa_DMA.h"
#include "pxa_IC.h"
#include "util.h"

#include <cstdio>
#include <cstring>

namespace reg {
constexpr uint32_t SACR0 = 0x00;
constexpr uint32_t SACR1 = 0x04;
constexpr uint32_t SASR0 = 0x0C;
constexpr uint32_t SAIMR = 0x14;
constexpr uint32_t SAICR = 0x18;
constexpr uint32_t SADIV = 0x60;
constexpr uint32_t SADR = 0x80;
}  // namespace reg

static constexpr uint16_t SACR0_MASK = 0xFF3D;
static constexpr unsigned SACR0_TFTH_SHIFT = 8;   // transmit threshold, 4 bits
static constexpr unsigned SACR0_RFTH_SHIFT = 12;  // receive threshold, 4 bits
static constexpr uint8_t SACR1_MASK = 0x39;
static constexpr uint8_t SACR1_DREC = 0x08;  // recording off
static constexpr uint8_t SACR1_DRPL = 0x10;  // playback off

static constexpr uint16_t SASR0_TNF = 0x0001;
static constexpr uint16_t SASR0_RNE = 0x0002;
static constexpr uint16_t SASR0_TFS = 0x0008;
static constexpr uint16_t SASR0_RFS = 0x0010;
static constexpr uint16_t SASR0_TUR = 0x0020;
static constexpr uint16_t SASR0_ROR = 0x0040;
static constexpr unsigned SASR0_TFL_SHIFT = 8;
static constexpr unsigned SASR0_RFL_SHIFT = 12;
static constexpr uint16_t SASR0_TFL = 0xF << SASR0_TFL_SHIFT;
static constexpr uint16_t SASR0_RFL = 0xF << SASR0_RFL_SHIFT;
// Underrun and overrun, which the guest clears through SAICR.
static constexpr uint16_t SASR0_CLEARABLE = SASR0_TUR | SASR0_ROR;

static constexpr uint8_t SAIMR_MASK = 0x78;
static constexpr uint8_t SADIV_MASK = 0x7F;

static constexpr uint16_t SACR0_RESET = 0x7700;
static constexpr uint16_t SASR0_RESET = SASR0_TNF;
static constexpr uint8_t SADIV_RESET = 0x1A;

static constexpr unsigned I2S_FIFO_DEPTH = 16;

struct SocI2s {
    SocDma* dma;
    SocIc* ic;
    uint16_t sacr0;
    uint16_t sasr0;
    uint8_t sacr1;
    uint8_t sadiv;
    uint8_t saimr;
    uint32_t txFifo[I2S_FIFO_DEPTH];  // oldest first
    uint32_t rxFifo[I2S_FIFO_DEPTH];
    uint8_t txFifoEnts, rxFifoEnts;
    // A write changed what the FIFO status and the lines are built from
    // (thresholds, interrupt mask, cleared status): the next step rebuilds.
    bool recalcDue;
};

static unsigned socI2sPrvThreshold(const SocI2s* i2s, unsigned shift)
{
    return i2s->sacr0 >> shift & 0xF;
}

static void socI2sPrvIrqUpdate(SocI2s* i2s)
{
    socIcInt(i2s->ic, PXA_I_I2S, i2s->sasr0 & i2s->saimr & SAIMR_MASK);
}

static void socI2sPrvTxFifoRecalc(SocI2s* i2s)
{
    const unsigned n = i2s->txFifoEnts;
    i2s->sasr0 &= ~(SASR0_TNF | SASR0_TFS | SASR0_TFL);
    i2s->sasr0 |= uint16_t((n & 0xF) << SASR0_TFL_SHIFT);
    if (n != I2S_FIFO_DEPTH) {
        i2s->sasr0 |= SASR0_TNF;
        if (n < socI2sPrvThreshold(i2s, SACR0_TFTH_SHIFT))
            i2s->sasr0 |= SASR0_TFS;
    }
    socI2sPrvIrqUpdate(i2s);
    socDmaExternalReq(i2s->dma, DMA_CMR_I2S_TX, i2s->sasr0 & SASR0_TFS);
}

static void socI2sPrvRxFifoRecalc(SocI2s* i2s)
{
    const unsigned n = i2s->rxFifoEnts;
    i2s->sasr0 &= ~(SASR0_RNE | SASR0_RFS | SASR0_RFL);
    i2s->sasr0 |= uint16_t((n & 0xF) << SASR0_RFL_SHIFT);
    if (n) {
        i2s->sasr0 |= SASR0_RNE;
        if (socI2sPrvThreshold(i2s, SACR0_RFTH_SHIFT) < n)
            i2s->sasr0 |= SASR0_RFS;
    }
    socI2sPrvIrqUpdate(i2s);
    socDmaExternalReq(i2s->dma, DMA_CMR_I2S_RX, i2s->sasr0 & SASR0_RFS);
}

static uint32_t socI2sPrvFifoPop(uint32_t* fifo, uint8_t* ents)
{
    const uint32_t v = fifo[0];
    memmove(fifo, fifo + 1, (*ents - 1) * sizeof *fifo);
    (*ents)--;
    return v;
}

static void socI2sPrvFifoW(SocI2s* i2s, uint32_t v)
{
    if (i2s->txFifoEnts == I2S_FIFO_DEPTH) {
        fprintf(stderr, "TX fifo overrun\n");
        return;
    }
    i2s->txFifo[i2s->txFifoEnts++] = v;
    socI2sPrvTxFifoRecalc(i2s);
}

// Reading an empty receive FIFO is refused, which stops the emulation.
static bool socI2sPrvFifoR(SocI2s* i2s, uint32_t* v)
{
    if (!i2s->rxFifoEnts) {
        fprintf(stderr, "RX fifo underrun\n");
        return false;
    }
    *v = socI2sPrvFifoPop(i2s->rxFifo, &i2s->rxFifoEnts);
    socI2sPrvRxFifoRecalc(i2s);
    return true;
}

static bool socI2sPrvRegRead(SocI2s* i2s, uint32_t off, uint32_t* v)
{
    switch (off) {
    case reg::SACR0: *v = i2s->sacr0; return true;
    case reg::SACR1: *v = i2s->sacr1; return true;
    case reg::SASR0: *v = i2s->sasr0; return true;
    case reg::SAIMR: *v = i2s->saimr; return true;
    case reg::SADIV: *v = i2s->sadiv; return true;
    case reg::SADR: return socI2sPrvFifoR(i2s, v);
    default: return false;  // SAICR is write-only
    }
}

// SAIMR and SAICR take effect on the line at the next FIFO event.
static bool socI2sPrvRegWrite(SocI2s* i2s, uint32_t off, uint32_t v)
{
    switch (off) {
    case reg::SACR0:
        i2s->sacr0 = uint16_t(v & SACR0_MASK);
        i2s->recalcDue = true;
        return true;
    case reg::SACR1: i2s->sacr1 = uint8_t(v & SACR1_MASK); return true;
    case reg::SAIMR:
        i2s->saimr = uint8_t(v & SAIMR_MASK);
        i2s->recalcDue = true;
        return true;
    case reg::SAICR:
        i2s->sasr0 &= uint16_t(~(v & SASR0_CLEARABLE));
        i2s->recalcDue = true;
        return true;
    case reg::SADIV: i2s->sadiv = uint8_t(v & SADIV_MASK); return true;
    case reg::SADR: socI2sPrvFifoW(i2s, v); return true;
    default: return false;  // SASR0 is read-only
    }
}

static bool socI2sPrvMemAccessF(void* userData, uint32_t pa, uint_fast8_t size, bool write, void* buf)
{
    SocI2s* i2s = static_cast<SocI2s*>(userData);
    if (size != 4)
        return unitBadAccess("socI2sPrvMemAccessF", write, size, pa);
    const uint32_t off = pa - PXA_I2S_BASE;
    uint32_t v;
    if (write) {
        memcpy(&v, buf, 4);
        return socI2sPrvRegWrite(i2s, off, v);
    }
    if (!socI2sPrvRegRead(i2s, off, &v))
        return false;
    memcpy(buf, &v, 4);
    return true;
}

SocI2s* socI2sInit(ArmMem* physMem, SocIc* ic, SocDma* dma)
{
    SocI2s* i2s = unitAlloc<SocI2s>("cannot alloc I2S");
    i2s->dma = dma;
    i2s->ic = ic;
    i2s->sacr0 = SACR0_RESET;
    i2s->sasr0 = SASR0_RESET;
    i2s->sadiv = SADIV_RESET;
    i2s->recalcDue = true;  // the reset status has not been built yet
    unitRegionAdd(physMem, PXA_I2S_BASE, PXA_I2S_SIZE, socI2sPrvMemAccessF, i2s, "cannot add I2S to MEM\n");
    return i2s;
}

// A step that moves no sample and finds the underrun and overrun bits it
// would set already set changes nothing the status and the lines are built
// from, so their rebuild (which would give what they are) is left out then.
void socI2sPeriodic(SocI2s* i2s)
{
    bool changed = i2s->recalcDue;
    uint32_t sample = 0;
    if (!(i2s->sacr1 & SACR1_DRPL)) {
        if (i2s->txFifoEnts) {
            sample = socI2sPrvFifoPop(i2s->txFifo, &i2s->txFifoEnts);
            changed = true;
        } else {
            changed |= !(i2s->sasr0 & SASR0_TUR);
            i2s->sasr0 |= SASR0_TUR;
        }
    }
    if (!(i2s->sacr1 & SACR1_DREC)) {
        if (i2s->rxFifoEnts == I2S_FIFO_DEPTH) {
            changed |= !(i2s->sasr0 & SASR0_ROR);
            i2s->sasr0 |= SASR0_ROR;
        } else {
            i2s->rxFifo[i2s->rxFifoEnts++] = sample;
            changed = true;
        }
    }
    if (!changed)
        return;
    i2s->recalcDue = false;
    socI2sPrvTxFifoRecalc(i2s);
    socI2sPrvRxFifoRecalc(i2s);
}
