// PXA I2C bus controller in master mode. The guest puts a byte into IDBR and
// a command into ICR; the command's bus events (start, repeated start, the
// byte sent or received, stop) go to every attached device at once, and their
// answers are ORed as on the wired-AND bus: any device's acknowledge
// acknowledges, a received byte is what the addressed device drives. Every
// transfer completes inside the ICR write. Not modelled: slave mode (ISAR is
// only stored), arbitration and bus errors (their status bits are set by
// nobody), and DMA.
#include "pxa_I2C.h"

#include "pxa_IC.h"
#include "util.h"

#include <cstdio>
#include <cstring>

// Registers sit 8 bytes apart; the index is offset >> 3.
namespace reg {
constexpr uint32_t IBMR = 0;
constexpr uint32_t IDBR = 1;
constexpr uint32_t ICR = 2;
constexpr uint32_t ISR = 3;
constexpr uint32_t ISAR = 4;
}  // namespace reg

static constexpr uint16_t ICR_START = 0x0001;
static constexpr uint16_t ICR_STOP = 0x0002;
static constexpr uint16_t ICR_ACKNAK = 0x0004;  // send NAK after the received byte
static constexpr uint16_t ICR_TB = 0x0008;      // transfer byte
static constexpr uint16_t ICR_MA = 0x0010;      // master abort
static constexpr uint16_t ICR_IUE = 0x0040;     // unit enable

static constexpr uint16_t ISR_RWM = 0x0001;  // read mode
static constexpr uint16_t ISR_ACKNAK = 0x0002;  // the last byte got no acknowledge
static constexpr uint16_t ISR_UB = 0x0004;   // unit busy
static constexpr uint16_t ISR_ITE = 0x0040;  // transmit buffer empty
static constexpr uint16_t ISR_IRF = 0x0080;  // receive buffer full
// The status bits the guest clears by writing 1, and that can interrupt.
static constexpr uint16_t ISR_STICKY = 0x06F0;

static constexpr uint32_t IBMR_IDLE = 3;  // SCL and SDA both high
static constexpr uint8_t ISAR_MASK = 0x7F;

// Each interrupting status bit with the ICR bit that enables it.
static constexpr struct {
    uint16_t isr, icr;
} IRQ_ENABLES[] = {
    {0x0200, 0x2000},  // slave address detected
    {0x0020, 0x1000},  // arbitration lost
    {0x0010, 0x0800},  // slave stop detected
    {0x0400, 0x0400},  // bus error
    {ISR_IRF, 0x0200},
    {ISR_ITE, 0x0100},
};

struct SocI2c {
    SocDma* dma;
    SocIc* ic;
    uint16_t icr;
    uint16_t isr;
    uint8_t db;
    uint8_t isa;
    I2cDevices devs;
    uint8_t waitForAddr : 1;  // the next byte sent is an address byte
    uint8_t latentBusy : 1;   // a stop went out; busy ends at the next write
};

static uint_fast8_t socI2cPrvAction(SocI2c* i2c, ActionI2C action, uint_fast8_t param)
{
    return i2cDevicesAction(&i2c->devs, action, param);
}

static void socI2cPrvRecalcIrq(SocI2c* i2c)
{
    const uint16_t pending = i2c->isr & ISR_STICKY;
    bool level = false;
    for (const auto& e : IRQ_ENABLES)
        level |= (pending & e.isr) && (i2c->icr & e.icr);
    socIcInt(i2c->ic, PXA_I_I2C, level);
}

static void socI2cPrvSetNak(SocI2c* i2c, bool nak)
{
    i2c->isr = uint16_t((i2c->isr & ~ISR_ACKNAK) | (nak ? ISR_ACKNAK : 0));
}

// Sends IDBR; the NAK bit tells whether anyone acknowledged.
static void socI2cPrvSendByte(SocI2c* i2c)
{
    if (i2c->isr & ISR_ITE)
        fprintf(stderr, "i2c: sending from empty buffer\n");
    const uint_fast8_t ack = socI2cPrvAction(i2c, i2cTx, i2c->db);
    socI2cPrvSetNak(i2c, !ack);
    i2c->isr |= ISR_ITE;
}

static void socI2cPrvStop(SocI2c* i2c)
{
    socI2cPrvAction(i2c, i2cStop, 0);
    i2c->isr &= ~ISR_RWM;
    i2c->latentBusy = 1;
}

static void socI2cPrvTransfer(SocI2c* i2c)
{
    if (i2c->waitForAddr) {
        // The address byte's bit 0 picks the direction of what follows.
        i2c->isr = uint16_t((i2c->isr & ~ISR_RWM) | (i2c->db & 1 ? ISR_RWM : 0));
        socI2cPrvSendByte(i2c);
        i2c->waitForAddr = 0;
    } else if (i2c->isr & ISR_RWM) {
        if (i2c->isr & ISR_IRF)
            fprintf(stderr, "i2c: recving into full buffer\n");
        const bool nak = i2c->icr & ICR_ACKNAK;
        i2c->db = uint8_t(socI2cPrvAction(i2c, i2cRx, nak ? 0 : 1));
        i2c->isr |= ISR_IRF;
        socI2cPrvSetNak(i2c, nak);
    } else {
        socI2cPrvSendByte(i2c);
    }
    if (i2c->icr & ICR_STOP)
        socI2cPrvStop(i2c);
    i2c->icr &= ~ICR_TB;
}

static void socI2cPrvIcrWrite(SocI2c* i2c, uint16_t v)
{
    const uint16_t old = i2c->icr;
    i2c->icr = v;
    if (v & ICR_IUE) {
        if ((v & ~old) & ICR_START) {
            // A start while the bus is held is a repeated start.
            socI2cPrvAction(i2c, i2c->isr & ISR_UB ? i2cRestart : i2cStart, 0);
            i2c->waitForAddr = 1;
            i2c->isr |= ISR_UB;
        }
        if (v & ICR_TB)
            socI2cPrvTransfer(i2c);
        if (v & ICR_MA)
            socI2cPrvStop(i2c);
    }
    socI2cPrvRecalcIrq(i2c);
}

static bool socI2cPrvRegRead(const SocI2c* i2c, uint32_t idx, uint32_t* v)
{
    switch (idx) {
    case reg::IBMR: *v = IBMR_IDLE; return true;
    case reg::IDBR: *v = i2c->db; return true;
    case reg::ICR: *v = i2c->icr; return true;
    case reg::ISR: *v = i2c->isr; return true;
    case reg::ISAR: *v = i2c->isa; return true;
    default: return false;
    }
}

static bool socI2cPrvRegWrite(SocI2c* i2c, uint32_t idx, uint32_t v)
{
    // Busy outlives a stop by one register write.
    if (i2c->latentBusy) {
        i2c->isr &= ~ISR_UB;
        i2c->latentBusy = 0;
    }
    switch (idx) {
    case reg::IDBR:
        i2c->db = uint8_t(v);
        i2c->isr &= ~ISR_ITE;
        socI2cPrvRecalcIrq(i2c);
        return true;
    case reg::ICR: socI2cPrvIcrWrite(i2c, uint16_t(v)); return true;
    case reg::ISR:
        i2c->isr &= uint16_t(~(v & ISR_STICKY));
        socI2cPrvRecalcIrq(i2c);
        return true;
    case reg::ISAR: i2c->isa = uint8_t(v & ISAR_MASK); return true;
    default: return false;  // IBMR is read-only
    }
}

static bool socI2cPrvMemAccessF(void* userData, uint32_t pa, uint_fast8_t size, bool write, void* buf)
{
    SocI2c* i2c = static_cast<SocI2c*>(userData);
    if (size != 4)
        return unitBadAccess("socI2cPrvMemAccessF", write, size, pa);
    const uint32_t off = pa - PXA_I2C_BASE;
    // Only the first word of each 8-byte slot is a register.
    if (off & 7)
        return false;
    uint32_t v;
    if (write) {
        memcpy(&v, buf, 4);
        return socI2cPrvRegWrite(i2c, off >> 3, v);
    }
    if (!socI2cPrvRegRead(i2c, off >> 3, &v))
        return false;
    memcpy(buf, &v, 4);
    return true;
}

SocI2c* socI2cInit(ArmMem* physMem, SocIc* ic, SocDma* dma)
{
    SocI2c* i2c = unitAlloc<SocI2c>("cannot alloc I2C");
    i2c->dma = dma;
    i2c->ic = ic;
    i2c->isr = ISR_ITE;
    unitRegionAdd(physMem, PXA_I2C_BASE, PXA_I2C_SIZE, socI2cPrvMemAccessF, i2c, "cannot add I2C to MEM\n");
    return i2c;
}

bool socI2cDeviceAdd(SocI2c* i2c, I2cDeviceActionF actF, void* userData)
{
    return i2cDevicesAdd(&i2c->devs, actF, userData);
}
