// OMAP uWire serial interface. The guest puts up to 16 bits, MSB-aligned, in
// the data register and writes the control register with the bit counts, the
// chip-select command and the start bit; the control write moves the chip
// select at once and transfers at once when the select did not change. When
// it did change, the unit stays busy and the periodic step repeats the
// action, so the transfer follows one step later and the busy bit clears at
// the step after that.
//
// Only chip select 0 is ever driven: the index field of the control register
// is stored and read back but selects nothing, and the boards wire their
// touch chip there. Automatic transmit is not modelled and stops the
// emulation once the guest asks for it with data written. The DMA pointer is
// kept for the day the unit requests transfers; it makes none.
#include "omap_uWire.h"

#include "omap_Access.h"
#include "omap_IC.h"
#include "util.h"

namespace reg {
constexpr uint32_t TDR_RDR = 0x00;  // transmit on write, receive on read
constexpr uint32_t CSR = 0x04;
constexpr uint32_t SR1 = 0x08;
constexpr uint32_t SR2 = 0x0C;
constexpr uint32_t SR3 = 0x10;
constexpr uint32_t SR4 = 0x14;
constexpr uint32_t SR5 = 0x18;
}  // namespace reg

static constexpr uint16_t CSR_NB_BITS_RD = 0x1F;
static constexpr unsigned CSR_NB_BITS_WR_SHIFT = 5;
static constexpr uint16_t CSR_CS_CMD = 1u << 12;
static constexpr uint16_t CSR_START = 1u << 13;
static constexpr uint16_t CSR_CSRB = 1u << 14;  // busy
static constexpr uint16_t CSR_RDRB = 1u << 15;  // receive data ready
static constexpr uint16_t CSR_WRITABLE = 0x3FFF;

static constexpr uint8_t SR1_MASK = 0x3F;
static constexpr uint16_t SR2_MASK = 0x0FC0;
static constexpr uint8_t SR3_MASK = 0x7;
static constexpr uint8_t SR4_MASK = 0x1;
static constexpr uint8_t SR5_MASK = 0xF;
static constexpr uint8_t SR5_IT_EN = 1u << 1;
static constexpr uint8_t SR5_AUTO_TX_EN = 1u << 2;

static constexpr unsigned NUM_CS = 4;
static constexpr uint8_t CS0 = 1u << 0;

struct SocUwireClient {
    UWireClientProcF cbk;
    void* data;
};

struct SocUwire {
    SocDma* dma;
    SocIc* ic;
    SocWake wake;
    SocUwireClient clients[NUM_CS];
    uint16_t data;
    uint16_t csr;
    uint8_t sr1;
    uint16_t sr2;
    uint8_t sr3;
    uint8_t sr4;
    uint8_t sr5;
    uint8_t curActiveCSs : 4;
    uint8_t gotNewData : 1;
};

// Tells each client whose chip select goes up or down.
static void socUwirePrvMoveCsPins(SocUwire* uw, uint8_t newCsPinsBitfield)
{
    for (unsigned n = 0; n < NUM_CS; n++) {
        const bool was = uw->curActiveCSs >> n & 1, is = newCsPinsBitfield >> n & 1;
        if (was != is && uw->clients[n].cbk)
            uw->clients[n].cbk(uw->clients[n].data, -1, -1, is);
    }
    uw->curActiveCSs = newCsPinsBitfield & 0xF;
}

static void socUwirePrvTransact(SocUwire* uw)
{
    const unsigned nW = uw->csr >> CSR_NB_BITS_WR_SHIFT & 0x1F;
    const unsigned nR = uw->csr & CSR_NB_BITS_RD;
    const uint_fast16_t sent = (nW && nW <= 16) ? uw->data >> (16 - nW) : 0;
    uint32_t received = 0;
    for (unsigned n = 0; n < NUM_CS; n++)
        if ((uw->curActiveCSs >> n & 1) && uw->clients[n].cbk)
            received |= uw->clients[n].cbk(uw->clients[n].data, int_fast8_t(nW), int_fast8_t(nR), sent) &
                        ((1u << nR) - 1);
    uw->data = uint16_t(received);
    uw->csr = uint16_t((uw->csr & ~CSR_START) | CSR_RDRB);
    if (uw->sr5 & SR5_IT_EN) {
        if (nW)
            omapIcPulse(uw->ic, OMAP_I_uWIRE_TX);
        if (nR)
            omapIcPulse(uw->ic, OMAP_I_uWIRE_RX);
    }
}

// Run by a control write and, while busy, by every periodic step.
static void socUwirePrvCsAct(SocUwire* uw)
{
    const uint8_t old = uw->curActiveCSs;
    const uint8_t next = (uw->csr & CSR_CS_CMD) ? (old | CS0) : (old & ~CS0);
    socUwirePrvMoveCsPins(uw, next);
    if (next != old)
        return;
    if (uw->csr & CSR_START)
        socUwirePrvTransact(uw);
    else
        uw->csr &= ~CSR_CSRB;
}

static bool socUwirePrvReg(SocUwire* uw, uint32_t off, bool write, uint32_t& v)
{
    if (write)
        socWakeUp(uw->wake);
    switch (off) {
    case reg::TDR_RDR:
        if (write) {
            uw->data = uint16_t(v);
            uw->gotNewData = 1;
        } else {
            v = uw->data;
            uw->csr &= ~CSR_RDRB;
        }
        return true;
    case reg::CSR:
        if (!write) {
            v = uw->csr;
            return true;
        }
        uw->csr = uint16_t((v & CSR_WRITABLE) | CSR_CSRB | (uw->csr & CSR_RDRB));
        socUwirePrvCsAct(uw);
        return true;
    case reg::SR1: omapRegPlain(uw->sr1, SR1_MASK, write, v); return true;
    case reg::SR2: omapRegPlain(uw->sr2, SR2_MASK, write, v); return true;
    case reg::SR3: omapRegPlain(uw->sr3, SR3_MASK, write, v); return true;
    case reg::SR4: omapRegPlain(uw->sr4, SR4_MASK, write, v); return true;
    case reg::SR5: omapRegPlain(uw->sr5, SR5_MASK, write, v); return true;
    default: return false;
    }
}

static constexpr OmapRegBlock<SocUwire> kBlock = {"socUwirePrvMemAccessF", OMAP_ACCESS_2, 0x1F, socUwirePrvReg};

SocUwire* socUwireInit(ArmMem* physMem, SocIc* ic, SocDma* dma)
{
    SocUwire* uw = unitAlloc<SocUwire>("cannot alloc uWire");
    uw->dma = dma;
    uw->ic = ic;
    unitRegionAdd(physMem, OMAP_UWIRE_BASE, OMAP_UWIRE_SIZE, omapRegBlockAccessF<SocUwire, kBlock>, uw,
                  "cannot add uWire to MEM\n");
    return uw;
}

// A chip select the unit does not have is refused like a taken one.
bool socUwireAddClient(SocUwire* uw, uint_fast8_t cs, UWireClientProcF procF, void* userData)
{
    if (cs >= NUM_CS || uw->clients[cs].cbk)
        return false;
    uw->clients[cs] = {procF, userData};
    return true;
}

void socUwireSetWake(SocUwire* uw, SocWake wake)
{
    uw->wake = wake;
}

bool socUwireIdle(const SocUwire* uw)
{
    return !(uw->csr & CSR_CSRB) && !((uw->sr5 & SR5_AUTO_TX_EN) && uw->gotNewData);
}

void socUwirePeriodic(SocUwire* uw)
{
    if (uw->csr & CSR_CSRB)
        socUwirePrvCsAct(uw);
    else if ((uw->sr5 & SR5_AUTO_TX_EN) && uw->gotNewData)
        emuStop("auto-tx TBD\n");
}
