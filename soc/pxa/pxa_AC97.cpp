// PXA AC97 controller. The guest reaches each codec slot's registers through
// a 256-byte window and moves samples through five 16-entry FIFOs (PCM out and
// in, microphone in, modem out and in), whose service requests follow their
// half-full level and drive the FIFO's DMA request. The AC link itself is not
// timed: a codec register access completes at once. As on the hardware, a
// codec register read answers with the value that the slot's previous read
// fetched (the status slot arrives a frame later), so the guest reads twice.
// A data-register read of an empty FIFO or write of a full one sets the FIFO
// error and is refused; the bus then stops the emulation.
#include "pxa_AC97.h"

#include "pxa_DMA.h"
#include "pxa_IC.h"
#include "util.h"

#include <cstring>

namespace reg {
constexpr uint32_t POCR = 0x00;
constexpr uint32_t PICR = 0x04;
constexpr uint32_t MCCR = 0x08;
constexpr uint32_t GCR = 0x0C;
constexpr uint32_t POSR = 0x10;
constexpr uint32_t PISR = 0x14;
constexpr uint32_t MCSR = 0x18;
constexpr uint32_t GSR = 0x1C;
constexpr uint32_t CAR = 0x20;
constexpr uint32_t PCDR = 0x40;
constexpr uint32_t MCDR = 0x60;
constexpr uint32_t MOCR = 0x100;
constexpr uint32_t MICR = 0x108;
constexpr uint32_t MOSR = 0x110;
constexpr uint32_t MISR = 0x118;
constexpr uint32_t MODR = 0x140;
// Primary audio, secondary audio, primary modem, secondary modem codec.
constexpr uint32_t CODEC_WINDOWS = 0x200;
constexpr uint32_t CODEC_WINDOWS_END = 0x5FF;
constexpr uint32_t CODEC_WINDOW_SHIFT = 8;
}  // namespace reg

// The FIFO control bytes: service-request and FIFO-error interrupt enables.
static constexpr uint8_t CR_FSRIE = 0x02;
static constexpr uint8_t CR_FEIE = 0x08;
static constexpr uint8_t POCR_MASK = 0x0E;
static constexpr uint8_t ICR_MASK = CR_FSRIE | CR_FEIE;
// The FIFO status bytes: service request, end of chain (receive FIFOs), FIFO
// error (overrun or underrun). A control byte shifted left by one lines its
// enables up with the two status bits they enable.
static constexpr uint8_t SR_FSR = 0x04;
static constexpr uint8_t SR_EOC = 0x08;
static constexpr uint8_t SR_FIFOE = 0x10;
static constexpr uint8_t SR_INTS = SR_FSR | SR_FIFOE;

static constexpr uint32_t GCR_MASK = 0xC033F;
static constexpr uint32_t GCR_ACLINK_OFF = 1u << 3;
static constexpr uint32_t GCR_RDY_IEN = 0x300;  // primary and secondary ready
static constexpr uint32_t GSR_PCR = 1u << 8;    // primary codec ready
static constexpr uint32_t GSR_ACOFFD = 1u << 3;
static constexpr uint32_t GSR_SDONE = 1u << 18;  // status (read) done
static constexpr uint32_t GSR_CDONE = 1u << 19;  // command (write) done
static constexpr uint32_t GSR_CLEARABLE = 0xC8C01;
static constexpr uint32_t GSR_RESET = GSR_PCR;

static constexpr uint8_t CAR_CAIP = 1;  // codec access in progress

static constexpr uint8_t FIFO_DEPTH = 16;
static constexpr uint8_t FIFO_HALF = FIFO_DEPTH / 2;

struct AC97Fifo {
    uint8_t readPtr;
    uint8_t numItems;
    uint8_t dmaChannelNum;  // the DMA request; 0: none
    bool isRxFifo;
    uint32_t data[FIFO_DEPTH];
    uint8_t* icr;
    uint8_t* isr;
    uint32_t lastReadSample;
};

struct Ac97CodecStruct {
    Ac97CodecRegR regR;
    Ac97CodecRegW regW;
    Ac97CodecFifoR fifoR;
    Ac97CodecFifoW fifoW;
    void* userData;
    uint16_t prevReadVal;
    AC97Fifo txFifo, rxFifo;
};

struct SocAC97 {
    SocDma* dma;
    SocIc* ic;
    uint8_t pocr, picr, mccr, posr, pisr, mcsr, car, mocr, mosr, micr, misr;
    uint32_t gcr, gsr;
    Ac97CodecStruct primaryAudio, secondaryAudio, primaryModem, secondaryModem;
    // Control and status of the three FIFOs that no register reaches.
    uint8_t unwiredCr, unwiredSr;
};

static void socAC97PrvFifoDmaUpdate(SocAC97* ac97, AC97Fifo* f)
{
    const bool req = f->isRxFifo ? f->numItems >= FIFO_HALF : f->numItems < FIFO_HALF;
    *f->isr = req ? (*f->isr | SR_FSR) : (*f->isr & ~SR_FSR);
    if (f->dmaChannelNum)
        socDmaExternalReq(ac97->dma, f->dmaChannelNum, req);
}

static bool socAC97PrvFifoAdd(SocAC97* ac97, AC97Fifo* f, uint32_t v)
{
    bool ok = f->numItems < FIFO_DEPTH;
    if (ok)
        f->data[(f->readPtr + f->numItems++) % FIFO_DEPTH] = v;
    else
        *f->isr |= SR_FIFOE;
    socAC97PrvFifoDmaUpdate(ac97, f);
    return ok;
}

// An empty FIFO answers with the last sample it gave.
static bool socAC97PrvFifoGet(SocAC97* ac97, AC97Fifo* f, uint32_t* v)
{
    bool ok = f->numItems != 0;
    if (ok) {
        f->lastReadSample = f->data[f->readPtr];
        f->readPtr = (f->readPtr + 1) % FIFO_DEPTH;
        f->numItems--;
    } else
        *f->isr |= SR_FIFOE;
    *v = f->lastReadSample;
    socAC97PrvFifoDmaUpdate(ac97, f);
    return ok;
}

static bool socAC97PrvFifoIrq(uint8_t cr, uint8_t sr)
{
    return (cr << 1) & sr & SR_INTS;
}

static void socAC97prvIrqUpdate(SocAC97* ac97)
{
    const bool irq = socAC97PrvFifoIrq(ac97->pocr, ac97->posr) || socAC97PrvFifoIrq(ac97->picr, ac97->pisr) ||
                     socAC97PrvFifoIrq(ac97->mccr, ac97->mcsr) || socAC97PrvFifoIrq(ac97->mocr, ac97->mosr) ||
                     socAC97PrvFifoIrq(ac97->micr, ac97->misr) || (ac97->gsr & ac97->gcr & GCR_RDY_IEN) ||
                     (ac97->gsr & (GSR_SDONE | GSR_CDONE));
    socIcInt(ac97->ic, PXA_I_AC97, irq);
}

static Ac97CodecStruct* socAC97prvCodecPtrGet(SocAC97* ac97, enum Ac97Codec which)
{
    switch (which) {
    case Ac97PrimaryAudio: return &ac97->primaryAudio;
    case Ac97SecondaryAudio: return &ac97->secondaryAudio;
    case Ac97PrimaryModem: return &ac97->primaryModem;
    case Ac97SecondaryModem: return &ac97->secondaryModem;
    }
    return nullptr;
}

// Window offsets 4k to 4k + 3 all reach codec register 2k.
static Ac97CodecStruct* socAC97PrvCodecAt(SocAC97* ac97, uint32_t off, uint32_t* regAddr)
{
    *regAddr = (off >> 2 & 0x3F) * 2;
    return socAC97prvCodecPtrGet(ac97, Ac97Codec((off - reg::CODEC_WINDOWS) >> reg::CODEC_WINDOW_SHIFT));
}

// Every codec access completes at once and releases the access semaphore.
static void socAC97PrvCodecAccessDone(SocAC97* ac97, uint32_t doneBit, bool done)
{
    if (done)
        ac97->gsr |= doneBit;
    ac97->car = 0;
    socAC97prvIrqUpdate(ac97);
}

static uint16_t socAC97PrvCodecRegRead(SocAC97* ac97, uint32_t off)
{
    uint32_t regAddr;
    Ac97CodecStruct* c = socAC97PrvCodecAt(ac97, off, &regAddr);
    const uint16_t prev = c->prevReadVal;
    socAC97PrvCodecAccessDone(ac97, GSR_SDONE, c->regR && c->regR(c->userData, regAddr, &c->prevReadVal));
    return prev;
}

static void socAC97PrvCodecRegWrite(SocAC97* ac97, uint32_t off, uint16_t v)
{
    uint32_t regAddr;
    Ac97CodecStruct* c = socAC97PrvCodecAt(ac97, off, &regAddr);
    socAC97PrvCodecAccessDone(ac97, GSR_CDONE, c->regW && c->regW(c->userData, regAddr, v));
}

// Command-access semaphore: the first reader gets 0 and owns the codec link.
static uint8_t socAC97PrvCarRead(SocAC97* ac97)
{
    if (ac97->car)
        return CAR_CAIP;
    ac97->car = CAR_CAIP;
    return 0;
}

static bool socAC97PrvRegRead(SocAC97* ac97, uint32_t off, uint32_t* v)
{
    switch (off) {
    case reg::POCR: *v = ac97->pocr; return true;
    case reg::PICR: *v = ac97->picr; return true;
    case reg::MCCR: *v = ac97->mccr; return true;
    case reg::GCR: *v = ac97->gcr; return true;
    case reg::POSR: *v = ac97->posr; return true;
    case reg::PISR: *v = ac97->pisr; return true;
    case reg::MCSR: *v = ac97->mcsr; return true;
    case reg::GSR: *v = ac97->gsr; return true;
    case reg::CAR: *v = socAC97PrvCarRead(ac97); return true;
    case reg::PCDR: return socAC97PrvFifoGet(ac97, &ac97->primaryAudio.rxFifo, v);
    case reg::MCDR: return socAC97PrvFifoGet(ac97, &ac97->secondaryAudio.rxFifo, v);
    case reg::MOCR: *v = ac97->mocr; return true;
    case reg::MICR: *v = ac97->micr; return true;
    case reg::MOSR: *v = ac97->mosr; return true;
    case reg::MISR: *v = ac97->misr; return true;
    case reg::MODR: return socAC97PrvFifoGet(ac97, &ac97->primaryModem.rxFifo, v);
    case reg::CODEC_WINDOWS ... reg::CODEC_WINDOWS_END: *v = socAC97PrvCodecRegRead(ac97, off); return true;
    default: *v = 0; return true;
    }
}

static bool socAC97PrvRegWrite(SocAC97* ac97, uint32_t off, uint32_t v)
{
    switch (off) {
    case reg::POCR: ac97->pocr = v & POCR_MASK; break;
    case reg::PICR: ac97->picr = v & ICR_MASK; break;
    case reg::MCCR: ac97->mccr = v & ICR_MASK; break;
    case reg::GCR:
        ac97->gcr = v & GCR_MASK;
        ac97->gsr = (ac97->gsr & ~GSR_ACOFFD) | (v & GCR_ACLINK_OFF ? GSR_ACOFFD : 0);
        break;
    case reg::POSR: ac97->posr &= ~(v & SR_FIFOE); break;
    case reg::PISR: ac97->pisr &= ~(v & (SR_EOC | SR_FIFOE)); break;
    case reg::MCSR: ac97->mcsr &= ~(v & (SR_EOC | SR_FIFOE)); break;
    case reg::GSR: ac97->gsr &= ~(v & GSR_CLEARABLE); break;
    case reg::CAR: ac97->car &= v | ~CAR_CAIP; return true;
    case reg::PCDR: return socAC97PrvFifoAdd(ac97, &ac97->primaryAudio.txFifo, v);
    case reg::MCDR: return false;
    case reg::MOCR: ac97->mocr = v & ICR_MASK; break;
    case reg::MICR: ac97->micr = v & ICR_MASK; break;
    case reg::MOSR: ac97->mosr &= ~(v & SR_FIFOE); break;
    case reg::MISR: ac97->misr &= ~(v & (SR_EOC | SR_FIFOE)); break;
    case reg::MODR: return socAC97PrvFifoAdd(ac97, &ac97->primaryModem.txFifo, v);
    case reg::CODEC_WINDOWS ... reg::CODEC_WINDOWS_END: socAC97PrvCodecRegWrite(ac97, off, uint16_t(v)); return true;
    default: return true;
    }
    socAC97prvIrqUpdate(ac97);
    return true;
}

// 2- and 4-byte accesses; a 2-byte one moves the low half of the register.
static bool socAC97PrvMemAccessF(void* userData, uint32_t pa, uint_fast8_t size, bool write, void* buf)
{
    SocAC97* ac97 = static_cast<SocAC97*>(userData);
    const uint32_t off = pa - PXA_AC97_BASE;
    if (size != 2 && size != 4)
        return unitBadAccess("socAC97PrvMemAccessF", write, size, off);
    uint32_t v = 0;
    if (write) {
        memcpy(&v, buf, size);
        return socAC97PrvRegWrite(ac97, off, v);
    }
    if (!socAC97PrvRegRead(ac97, off, &v))
        return false;
    memcpy(buf, &v, size);
    return true;
}

static void socAC97PrvFifoWire(AC97Fifo* f, uint8_t* icr, uint8_t* isr, uint8_t dmaReq, bool isRx)
{
    f->icr = icr;
    f->isr = isr;
    f->dmaChannelNum = dmaReq;
    f->isRxFifo = isRx;
}

SocAC97* socAC97Init(ArmMem* physMem, SocIc* ic, SocDma* dma)
{
    SocAC97* ac97 = unitAlloc<SocAC97>("cannot alloc AC97");
    ac97->ic = ic;
    ac97->dma = dma;
    ac97->gsr = GSR_RESET;
    socAC97PrvFifoWire(&ac97->primaryAudio.txFifo, &ac97->pocr, &ac97->posr, DMA_CMR_AC97_AUDIO_TX, false);
    socAC97PrvFifoWire(&ac97->primaryAudio.rxFifo, &ac97->picr, &ac97->pisr, DMA_CMR_AC97_AUDIO_RX, true);
    socAC97PrvFifoWire(&ac97->secondaryAudio.rxFifo, &ac97->mccr, &ac97->mcsr, DMA_CMR_AC97_MIC, true);
    socAC97PrvFifoWire(&ac97->primaryModem.txFifo, &ac97->mocr, &ac97->mosr, DMA_CMR_AC97_MODEM_TX, false);
    socAC97PrvFifoWire(&ac97->primaryModem.rxFifo, &ac97->micr, &ac97->misr, DMA_CMR_AC97_MODEM_RX, true);
    socAC97PrvFifoWire(&ac97->secondaryAudio.txFifo, &ac97->unwiredCr, &ac97->unwiredSr, 0, false);
    socAC97PrvFifoWire(&ac97->secondaryModem.txFifo, &ac97->unwiredCr, &ac97->unwiredSr, 0, false);
    socAC97PrvFifoWire(&ac97->secondaryModem.rxFifo, &ac97->unwiredCr, &ac97->unwiredSr, 0, true);
    unitRegionAdd(physMem, PXA_AC97_BASE, PXA_AC97_SIZE, socAC97PrvMemAccessF, ac97, "cannot add AC97 to MEM\n");
    return ac97;
}

void socAC97clientAdd(SocAC97* ac97, enum Ac97Codec which, Ac97CodecRegR regR, Ac97CodecRegW regW, void* userData)
{
    Ac97CodecStruct* c = socAC97prvCodecPtrGet(ac97, which);
    c->regR = regR;
    c->regW = regW;
    c->userData = userData;
}

bool socAC97clientClientWantData(SocAC97* ac97, enum Ac97Codec which, uint32_t* dataPtr)
{
    return socAC97PrvFifoGet(ac97, &socAC97prvCodecPtrGet(ac97, which)->txFifo, dataPtr);
}

void socAC97clientClientHaveData(SocAC97* ac97, enum Ac97Codec which, uint32_t data)
{
    socAC97PrvFifoAdd(ac97, &socAC97prvCodecPtrGet(ac97, which)->rxFifo, data);
}
