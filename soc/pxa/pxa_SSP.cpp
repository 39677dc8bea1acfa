// PXA SSP port: 16-entry transmit and receive FIFOs of 16-bit words with
// status, interrupt and two DMA request lines. socSspPeriodic is the serial
// clock: each call shifts one word out of the transmit FIFO to every attached
// client at once (or back to the port itself in loopback), ORs their answers
// and puts the result into the receive FIFO, as on a shared MISO line.
// Not modelled: frame formats, clock rates and the port enable; the words
// move whatever SSCR0 says. Registers beyond SSDR are refused.
#include "pxa_SSP.h"

#include "soc_DMA.h"
#include "soc_IC.h"
#include "util.h"

#include <cstdio>
#include <cstring>

namespace reg {
constexpr uint32_t SSCR0 = 0x00;
constexpr uint32_t SSCR1 = 0x04;
constexpr uint32_t SSSR = 0x08;
constexpr uint32_t SSDR = 0x10;
}  // namespace reg

static constexpr uint32_t SSCR0_DSS = 0x0000000F;  // data size - 1
static constexpr uint32_t SSCR1_RIE = 0x00000001;
static constexpr uint32_t SSCR1_TIE = 0x00000002;
static constexpr uint32_t SSCR1_LBM = 0x00000004;
static constexpr unsigned SSCR1_TFT_SHIFT = 6;  // transmit threshold, 4 bits
static constexpr unsigned SSCR1_RFT_SHIFT = 10;  // receive threshold, 4 bits

static constexpr uint32_t SSSR_TNF = 0x00000004;
static constexpr uint32_t SSSR_RNE = 0x00000008;
static constexpr uint32_t SSSR_BSY = 0x00000010;
static constexpr uint32_t SSSR_TFS = 0x00000020;
static constexpr uint32_t SSSR_RFS = 0x00000040;
static constexpr uint32_t SSSR_ROR = 0x00000080;
static constexpr unsigned SSSR_TFL_SHIFT = 8;
static constexpr unsigned SSSR_RFL_SHIFT = 12;
static constexpr uint32_t SSSR_TFL = 0xFu << SSSR_TFL_SHIFT;
static constexpr uint32_t SSSR_RFL = 0xFu << SSSR_RFL_SHIFT;

static constexpr uint8_t DMA_OFST_RX = 0;
static constexpr uint8_t DMA_OFST_TX = 1;

static constexpr unsigned SSP_FIFO_DEPTH = 16;
static constexpr unsigned SSP_MAX_CLIENTS = 8;

struct SocSsp {
    SocDma* dma;
    SocIc* ic;
    SocWake wake;
    uint32_t base;
    uint8_t irqNo;
    uint8_t dmaReqNoBase;
    uint32_t cr0, cr1, sr;
    SspClientProcF procF[SSP_MAX_CLIENTS];  // null: free slot
    void* procD[SSP_MAX_CLIENTS];
    uint16_t rxFifo[SSP_FIFO_DEPTH];  // oldest first
    uint16_t txFifo[SSP_FIFO_DEPTH];
    uint8_t rxFifoUsed, txFifoUsed;
};

static unsigned socSspPrvField4(uint32_t v, unsigned shift)
{
    return v >> shift & 0xF;
}

static void socSspPrvIrqsUpdate(SocSsp* ssp)
{
    const bool rx = (ssp->sr & SSSR_RFS) && (ssp->cr1 & SSCR1_RIE);
    const bool tx = (ssp->sr & SSSR_TFS) && (ssp->cr1 & SSCR1_TIE);
    socIcInt(ssp->ic, ssp->irqNo, rx || tx);
}

static void socSspPrvRecalcTxFifoSta(SocSsp* ssp)
{
    const unsigned n = ssp->txFifoUsed;
    ssp->sr &= ~(SSSR_TNF | SSSR_TFS | SSSR_TFL);
    ssp->sr |= (n & 0xF) << SSSR_TFL_SHIFT;
    if (n != SSP_FIFO_DEPTH) {
        ssp->sr |= SSSR_TNF;
        if (socSspPrvField4(ssp->cr1, SSCR1_TFT_SHIFT) >= n)
            ssp->sr |= SSSR_TFS;
    }
    socDmaExternalReq(ssp->dma, ssp->dmaReqNoBase + DMA_OFST_TX, ssp->sr & SSSR_TFS);
    socSspPrvIrqsUpdate(ssp);
}

// The level field counts entries minus one, so it reads 15 when empty.
static void socSspPrvRecalcRxFifoSta(SocSsp* ssp)
{
    const unsigned n = ssp->rxFifoUsed;
    ssp->sr &= ~(SSSR_RNE | SSSR_RFS | SSSR_RFL);
    if (n)
        ssp->sr |= SSSR_RNE;
    ssp->sr |= ((n - 1) & 0xF) << SSSR_RFL_SHIFT;
    if (socSspPrvField4(ssp->cr1, SSCR1_RFT_SHIFT) < n)
        ssp->sr |= SSSR_RFS;
    socDmaExternalReq(ssp->dma, ssp->dmaReqNoBase + DMA_OFST_RX, ssp->sr & SSSR_RFS);
    socSspPrvIrqsUpdate(ssp);
}

static uint16_t socSspPrvFifoPop(uint16_t* fifo, uint8_t* used)
{
    const uint16_t v = fifo[0];
    memmove(fifo, fifo + 1, (*used - 1) * sizeof *fifo);
    (*used)--;
    return v;
}

static void socSspPrvFifoW(SocSsp* ssp, uint16_t v)
{
    if (ssp->txFifoUsed == SSP_FIFO_DEPTH) {
        fprintf(stderr, "SSP TX FIFO OVERFLOW\n");
        return;
    }
    ssp->sr |= SSSR_BSY;
    ssp->txFifo[ssp->txFifoUsed++] = v;
    socWakeUp(ssp->wake);
    socSspPrvRecalcTxFifoSta(ssp);
}

static uint16_t socSspPrvFifoR(SocSsp* ssp)
{
    if (!ssp->rxFifoUsed) {
        fprintf(stderr, "SSP RX FIFO UNDERFLOW\n");
        return 0;
    }
    const uint16_t v = socSspPrvFifoPop(ssp->rxFifo, &ssp->rxFifoUsed);
    socSspPrvRecalcRxFifoSta(ssp);
    return v;
}

static bool socSspPrvRegRead(SocSsp* ssp, uint32_t off, uint32_t* v)
{
    switch (off) {
    case reg::SSCR0: *v = ssp->cr0; return true;
    case reg::SSCR1: *v = ssp->cr1; return true;
    case reg::SSSR: *v = ssp->sr; return true;
    case reg::SSDR: *v = socSspPrvFifoR(ssp); return true;
    default: return false;
    }
}

static bool socSspPrvRegWrite(SocSsp* ssp, uint32_t off, uint32_t v)
{
    switch (off) {
    case reg::SSCR0: ssp->cr0 = v; return true;
    // The thresholds take effect at the next FIFO event.
    case reg::SSCR1: ssp->cr1 = v; return true;
    // Only the overrun flag is the guest's to set and clear.
    case reg::SSSR: ssp->sr = (ssp->sr & ~SSSR_ROR) | (v & SSSR_ROR); return true;
    case reg::SSDR: socSspPrvFifoW(ssp, uint16_t(v)); return true;
    default: return false;
    }
}

static bool socSspPrvMemAccessF(void* userData, uint32_t pa, uint_fast8_t size, bool write, void* buf)
{
    SocSsp* ssp = static_cast<SocSsp*>(userData);
    if (size != 4)
        return unitBadAccess("socSspPrvMemAccessF", write, size, pa);
    const uint32_t off = pa - ssp->base;
    uint32_t v;
    if (write) {
        memcpy(&v, buf, 4);
        return socSspPrvRegWrite(ssp, off, v);
    }
    if (!socSspPrvRegRead(ssp, off, &v))
        return false;
    memcpy(buf, &v, 4);
    return true;
}

SocSsp* socSspInit(ArmMem* physMem, SocIc* ic, SocDma* dma, uint32_t base, uint_fast8_t irqNo,
                   uint_fast8_t dmaReqNoBase)
{
    SocSsp* ssp = unitAlloc<SocSsp>("cannot alloc SSP");
    ssp->dma = dma;
    ssp->ic = ic;
    ssp->base = base;
    ssp->irqNo = uint8_t(irqNo);
    ssp->dmaReqNoBase = uint8_t(dmaReqNoBase);
    // An empty transmit FIFO asks for data from the start.
    socSspPrvRecalcTxFifoSta(ssp);
    unitRegionAdd(physMem, base, PXA_SSP_SIZE, socSspPrvMemAccessF, ssp, "cannot add SSP to MEM\n");
    return ssp;
}

bool socSspAddClient(SocSsp* ssp, SspClientProcF procF, void* userData)
{
    for (unsigned i = 0; i < SSP_MAX_CLIENTS; i++) {
        if (!ssp->procF[i]) {
            ssp->procF[i] = procF;
            ssp->procD[i] = userData;
            return true;
        }
    }
    return false;
}

void socSspSetWake(SocSsp* ssp, SocWake wake)
{
    ssp->wake = wake;
}

bool socSspIdle(const SocSsp* ssp)
{
    return !ssp->txFifoUsed && !(ssp->sr & SSSR_BSY);
}

void socSspPeriodic(SocSsp* ssp)
{
    if (!ssp->txFifoUsed) {
        ssp->sr &= ~SSSR_BSY;
        return;
    }
    const uint16_t sent = socSspPrvFifoPop(ssp->txFifo, &ssp->txFifoUsed);
    socSspPrvRecalcTxFifoSta(ssp);

    uint_fast16_t reply = 0;
    if (ssp->cr1 & SSCR1_LBM) {
        reply = sent;
    } else {
        const uint_fast8_t nBits = uint_fast8_t((ssp->cr0 & SSCR0_DSS) + 1);
        for (unsigned i = 0; i < SSP_MAX_CLIENTS; i++)
            if (ssp->procF[i])
                reply |= ssp->procF[i](ssp->procD[i], nBits, sent);
    }

    if (ssp->rxFifoUsed == SSP_FIFO_DEPTH) {
        fprintf(stderr, "SSP RX FIFO OVERFLOW\n");
        ssp->sr |= SSSR_ROR;
        return;
    }
    ssp->rxFifo[ssp->rxFifoUsed++] = uint16_t(reply);
    socSspPrvRecalcRxFifoSta(ssp);
}
