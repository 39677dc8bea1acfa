// OMAP I2C bus controller, master side. Data passes through a two-byte
// holding register: the guest (or a DMA channel on the transmit and receive
// requests) writes a byte or a halfword to send, or reads what the bus
// received. Each bus event goes to every attached device at once; every
// event is traced on standard error. The bus runs inside the register
// accesses: a start or data access moves what it can and stops where the
// guest has to act, with the ready bits telling what for. The data count
// counts the bytes down to the stop; a receive acknowledges every byte but
// the last. In the repeat mode (CON bit 2) the count is not consulted and
// the stop goes out after the next data.
//
// Status bits are cleared only by reading the interrupt vector, which takes
// the lowest one. The interrupt is pulsed when an enabled status bit becomes
// pending: newly set, or newly enabled while set; a ready bit whose DMA
// request is enabled does not interrupt. No stop action reaches the
// devices, every start goes out as a plain start, and neither start-byte nor
// ten-bit addressing is supported (either stops the emulation); the clock
// settings, own address and system test register are only stored.
#include "omap_I2C.h"

#include "omap_Access.h"
#include "omap_DMA.h"
#include "omap_IC.h"
#include "soc_DMA.h"
#include "util.h"

#include <cstdio>
#include <cstring>

namespace reg {
constexpr uint32_t REV = 0x00;
constexpr uint32_t IE = 0x04;
constexpr uint32_t STAT = 0x08;
constexpr uint32_t IV = 0x0C;
constexpr uint32_t BUF = 0x14;
constexpr uint32_t CNT = 0x18;
constexpr uint32_t DATA = 0x1C;
constexpr uint32_t CON = 0x24;
constexpr uint32_t OA = 0x28;
constexpr uint32_t SA = 0x2C;
constexpr uint32_t PSC = 0x30;
constexpr uint32_t SCLL = 0x34;
constexpr uint32_t SCLH = 0x38;
constexpr uint32_t SYSTEST = 0x3C;
}  // namespace reg

static constexpr uint32_t REV_VALUE = 0x10;

static constexpr uint16_t CON_STT = 1u << 0;  // start
static constexpr uint16_t CON_STP = 1u << 1;  // stop after the data
static constexpr uint16_t CON_RM = 1u << 2;   // repeat mode
static constexpr uint16_t CON_XA = 1u << 8;   // ten-bit addresses
static constexpr uint16_t CON_TRX = 1u << 9;  // transmit
static constexpr uint16_t CON_MST = 1u << 10;
static constexpr uint16_t CON_STB = 1u << 11;  // start byte
static constexpr uint16_t CON_BE = 1u << 14;   // swap the bytes of halfword data
static constexpr uint16_t CON_EN = 1u << 15;
static constexpr uint16_t CON_MASK = 0xCF07;

static constexpr uint16_t STAT_NACK = 1u << 1;
static constexpr uint16_t STAT_RRDY = 1u << 3;
static constexpr uint16_t STAT_XRDY = 1u << 4;
static constexpr uint16_t STAT_XRDY_TOO = 1u << 10;  // set with XRDY
static constexpr uint16_t STAT_BB = 1u << 12;        // bus busy
static constexpr uint16_t STAT_VECTOR_BITS = 0x1F;   // what the vector reports, lowest first

static constexpr uint8_t IE_MASK = 0x1E;
static constexpr uint16_t BUF_RDMA_EN = 1u << 15;
static constexpr uint16_t BUF_XDMA_EN = 1u << 7;
static constexpr uint16_t BUF_MASK = BUF_RDMA_EN | BUF_XDMA_EN;
static constexpr uint16_t ADDR_MASK = 0x3FF;
static constexpr uint16_t SYSTEST_MASK = 0xF00F;

struct SocI2c {
    SocDma* dma;
    SocIc* ic;
    I2cDevices devs;
    uint16_t stat, buf, dcount, con, oa, sa, systest;
    uint8_t ie, psc, scll, sclh;
    uint8_t haveTxDataShift : 1;  // the holding register has data to send
    uint8_t txHasSingleByte : 1;  // ... written by a byte access
    uint8_t rxFifoFull : 1;       // the holding register has received data
    uint16_t fifoVal;             // first byte in bits 7:0
    uint8_t prevPending;          // the enabled status bits at the last update
};

static const char* const kActionName[] = {"start", "restart", "stop", "tx", "rx"};

static uint_fast8_t socI2cPrvAction(SocI2c* i2c, ActionI2C action, uint_fast8_t param)
{
    const uint_fast8_t ret = i2cDevicesAction(&i2c->devs, action, param);
    fprintf(stderr, "I2C: %s 0x%02x -> 0x%02x\n", kActionName[action], unsigned(param), unsigned(ret));
    return ret;
}

// The interrupt and the DMA requests from the status. A ready bit that its
// DMA request serves does not interrupt.
static void socI2cPrvRecalcIrq(SocI2c* i2c)
{
    uint8_t enables = i2c->ie;
    if (i2c->buf & BUF_RDMA_EN)
        enables &= ~STAT_RRDY;
    if (i2c->buf & BUF_XDMA_EN)
        enables &= ~STAT_XRDY;
    const uint8_t pending = i2c->stat & enables & STAT_VECTOR_BITS;
    if (pending & ~i2c->prevPending)
        omapIcPulse(i2c->ic, OMAP_I_I2C);
    i2c->prevPending = pending;
    socDmaExternalReq(i2c->dma, DMA_REQ_I2C_RX, (i2c->buf & BUF_RDMA_EN) && (i2c->stat & STAT_RRDY));
    socDmaExternalReq(i2c->dma, DMA_REQ_I2C_TX, (i2c->buf & BUF_XDMA_EN) && (i2c->stat & STAT_XRDY));
}

static void socI2cPrvReset(SocI2c* i2c)
{
    i2c->stat = i2c->buf = i2c->dcount = i2c->con = i2c->oa = i2c->sa = i2c->systest = 0;
    i2c->ie = i2c->psc = i2c->scll = i2c->sclh = 0;
    i2c->haveTxDataShift = i2c->txHasSingleByte = i2c->rxFifoFull = 0;
    socI2cPrvRecalcIrq(i2c);
}

// Sends a byte; false (with NACK set) when nobody acknowledged.
static bool socI2cPrvSend(SocI2c* i2c, uint8_t byte)
{
    if (socI2cPrvAction(i2c, i2cTx, byte))
        return true;
    i2c->stat |= STAT_NACK;
    return false;
}

// One pass of the transmit side; false when the bus has to wait.
static bool socI2cPrvTransmit(SocI2c* i2c, bool rm)
{
    if (!rm && !i2c->dcount)
        return false;
    i2c->stat |= STAT_XRDY | STAT_XRDY_TOO;
    if (!i2c->haveTxDataShift)
        return false;
    if (!socI2cPrvSend(i2c, uint8_t(i2c->fifoVal)))
        return false;
    const bool second = !i2c->txHasSingleByte;
    if (rm) {
        if (second && !socI2cPrvSend(i2c, uint8_t(i2c->fifoVal >> 8)))
            return false;
    } else {
        // A halfword with one byte left to count sends its low byte only,
        // and the count ends at 0.
        i2c->dcount--;
        if (second && i2c->dcount) {
            if (!socI2cPrvSend(i2c, uint8_t(i2c->fifoVal >> 8)))
                return false;
            i2c->dcount--;
        }
    }
    i2c->haveTxDataShift = 0;
    if ((i2c->con & CON_STP) && (rm || !i2c->dcount)) {
        i2c->stat &= ~STAT_BB;
        return false;
    }
    return true;
}

// Receives a byte, acknowledging all but the last one the count asks for.
static uint16_t socI2cPrvReceiveByte(SocI2c* i2c)
{
    const uint16_t v = uint8_t(socI2cPrvAction(i2c, i2cRx, i2c->dcount != 1));
    i2c->dcount--;
    return v;
}

// One pass of the receive side: up to two bytes into the holding register;
// false when the bus has to wait.
static bool socI2cPrvReceive(SocI2c* i2c, bool rm)
{
    if (!rm && !i2c->dcount)
        return false;
    if (i2c->rxFifoFull) {
        i2c->stat |= STAT_RRDY;
        return false;
    }
    i2c->fifoVal = socI2cPrvReceiveByte(i2c);
    i2c->rxFifoFull = 1;
    if (i2c->dcount)
        i2c->fifoVal |= uint16_t(socI2cPrvReceiveByte(i2c) << 8);
    if ((i2c->con & CON_STP) && !i2c->dcount) {
        i2c->stat &= ~STAT_BB;
        return false;
    }
    return true;
}

// Runs the bus until it has to wait for the guest.
static void socI2cPrvRun(SocI2c* i2c)
{
    for (;;) {
        const bool rm = i2c->con & CON_RM;
        if (i2c->con & CON_STT) {
            socI2cPrvAction(i2c, i2cStart, 0);
            i2c->stat |= STAT_BB;
            i2c->con &= ~CON_STT;
            const bool read = !(i2c->con & CON_TRX);
            if (!socI2cPrvSend(i2c, uint8_t(i2c->sa << 1 | read)))
                break;
        }
        if (!(i2c->stat & STAT_BB))
            break;
        if (!((i2c->con & CON_TRX) ? socI2cPrvTransmit(i2c, rm) : socI2cPrvReceive(i2c, rm)))
            break;
    }
    socI2cPrvRecalcIrq(i2c);
}

static void socI2cPrvConW(SocI2c* i2c, uint16_t v)
{
    i2c->con = v & CON_MASK;
    if (!(v & CON_EN))
        socI2cPrvReset(i2c);
    if (v & CON_STB)
        emuStop("start byte mode not supported (who needs it anyways?)\n");
    if (v & CON_XA)
        emuStop("XA mode not supported (who needs it anyways?)\n");
    if (i2c->con & CON_MST)
        socI2cPrvRun(i2c);
}

static uint16_t socI2cPrvSwap(uint16_t v)
{
    return uint16_t(v << 8 | v >> 8);
}

// Halfword and word data carry two bytes, swapped in the big-endian mode.
static uint16_t socI2cPrvDataOrder(const SocI2c* i2c, uint16_t v, uint_fast8_t size)
{
    return (size != 1 && (i2c->con & CON_BE)) ? socI2cPrvSwap(v) : v;
}

static void socI2cPrvFifoW(SocI2c* i2c, uint32_t v, uint_fast8_t size)
{
    if (i2c->haveTxDataShift)
        emuStop("write while fifo is full\n");
    i2c->fifoVal = socI2cPrvDataOrder(i2c, uint16_t(v), size);
    i2c->haveTxDataShift = 1;
    i2c->txHasSingleByte = size == 1;
    socI2cPrvRun(i2c);
}

static uint32_t socI2cPrvFifoR(SocI2c* i2c, uint_fast8_t size)
{
    if (!i2c->rxFifoFull)
        emuStop("read while fifo is empty\n");
    i2c->rxFifoFull = 0;
    const uint16_t v = i2c->fifoVal;
    socI2cPrvRun(i2c);
    return size == 1 ? uint8_t(v) : socI2cPrvDataOrder(i2c, v, size);
}

// The lowest pending status bit, numbered from 1, which the read clears; 0
// when none is.
static uint32_t socI2cPrvIvRead(SocI2c* i2c)
{
    const unsigned bits = i2c->stat & STAT_VECTOR_BITS;
    if (!bits)
        return 0;
    const unsigned b = unsigned(__builtin_ctz(bits));
    i2c->stat &= ~(1u << b);
    socI2cPrvRecalcIrq(i2c);
    return b + 1;
}

static bool socI2cPrvRegRead(SocI2c* i2c, uint32_t off, uint_fast8_t size, uint32_t* v)
{
    switch (off) {
    case reg::REV: *v = REV_VALUE; return true;
    case reg::IE: *v = i2c->ie; return true;
    case reg::STAT: *v = i2c->stat; return true;
    case reg::IV: *v = socI2cPrvIvRead(i2c); return true;
    case reg::BUF: *v = i2c->buf; return true;
    case reg::CNT: *v = i2c->dcount; return true;
    case reg::DATA: *v = socI2cPrvFifoR(i2c, size); return true;
    case reg::CON: *v = i2c->con; return true;
    case reg::OA: *v = i2c->oa; return true;
    case reg::SA: *v = i2c->sa; return true;
    case reg::PSC: *v = i2c->psc; return true;
    case reg::SCLL: *v = i2c->scll; return true;
    case reg::SCLH: *v = i2c->sclh; return true;
    case reg::SYSTEST: *v = i2c->systest; return true;
    default: return false;
    }
}

static bool socI2cPrvRegWrite(SocI2c* i2c, uint32_t off, uint_fast8_t size, uint32_t v)
{
    switch (off) {
    case reg::IE:
        i2c->ie = v & IE_MASK;
        socI2cPrvRecalcIrq(i2c);
        return true;
    case reg::BUF:
        i2c->buf = v & BUF_MASK;
        socI2cPrvRecalcIrq(i2c);
        return true;
    case reg::CNT: i2c->dcount = uint16_t(v); return true;
    case reg::DATA: socI2cPrvFifoW(i2c, v, size); return true;
    case reg::CON: socI2cPrvConW(i2c, uint16_t(v)); return true;
    case reg::OA: i2c->oa = v & ADDR_MASK; return true;
    case reg::SA: i2c->sa = v & ADDR_MASK; return true;
    case reg::PSC: i2c->psc = uint8_t(v); return true;
    case reg::SCLL: i2c->scll = uint8_t(v); return true;
    case reg::SCLH: i2c->sclh = uint8_t(v); return true;
    case reg::SYSTEST: i2c->systest = v & SYSTEST_MASK; return true;
    default: return false;  // the revision, status and vector are read-only
    }
}

// Byte, halfword and word accesses at multiples of 4; a read delivers the
// register in the access's width. The data register also looks at the size.
static bool socI2cPrvMemAccessF(void* userData, uint32_t pa, uint_fast8_t size, bool write, void* buf)
{
    if (!omapAccessOk("socI2cPrvMemAccessF", pa, size, write, OMAP_ACCESS_1 | OMAP_ACCESS_2 | OMAP_ACCESS_4))
        return false;
    SocI2c* i2c = static_cast<SocI2c*>(userData);
    const uint32_t off = pa - OMAP_I2C_BASE;
    uint32_t v = 0;
    if (write) {
        memcpy(&v, buf, size);
        return socI2cPrvRegWrite(i2c, off, size, v);
    }
    if (!socI2cPrvRegRead(i2c, off, size, &v))
        return false;
    memcpy(buf, &v, size);
    return true;
}

SocI2c* socI2cInit(ArmMem* physMem, SocIc* ic, SocDma* dma)
{
    SocI2c* i2c = unitAlloc<SocI2c>("cannot alloc I2C");
    i2c->dma = dma;
    i2c->ic = ic;
    socI2cPrvReset(i2c);
    unitRegionAdd(physMem, OMAP_I2C_BASE, OMAP_I2C_SIZE, socI2cPrvMemAccessF, i2c, "cannot add I2C to MEM\n");
    return i2c;
}

bool socI2cDeviceAdd(SocI2c* i2c, I2cDeviceActionF actF, void* userData)
{
    return i2cDevicesAdd(&i2c->devs, actF, userData);
}
