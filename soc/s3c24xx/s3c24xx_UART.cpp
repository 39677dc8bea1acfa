// S3C24xx UART. A register file that lets the guest configure a port and
// find it idle: nothing is transmitted or received, the FIFOs stay empty and
// UTRSTAT always says "transmitter empty, nothing received". Each accepted
// register access lowers the UART's three sub-sources (receive, transmit,
// error); nothing raises them.
#include "s3c24xx_UART.h"

#include "soc_IC.h"
#include "util.h"

#include <cstdio>
#include <cstring>

namespace reg {
constexpr uint32_t ULCON = 0x00;
constexpr uint32_t UCON = 0x04;
constexpr uint32_t UFCON = 0x08;
constexpr uint32_t UMCON = 0x0C;
constexpr uint32_t UTRSTAT = 0x10;
constexpr uint32_t UERSTAT = 0x14;
constexpr uint32_t UFSTAT = 0x18;
constexpr uint32_t UMSTAT = 0x1C;
constexpr uint32_t UTXH = 0x20;
constexpr uint32_t URXH = 0x24;
constexpr uint32_t UBRDIV = 0x28;
}  // namespace reg

static constexpr uint8_t FIFO_SIZE = 16;
static constexpr uint8_t UTRSTAT_IDLE = 0x06;  // transmit buffer and transmitter empty
static constexpr uint32_t UFCON_RX_RESET = 1u << 1;
static constexpr uint32_t UFCON_TX_RESET = 1u << 2;
static constexpr uint32_t UFSTAT_RX_FULL = 1u << 8;
static constexpr uint32_t UFSTAT_TX_FULL = 1u << 9;

struct FifoItem {
    uint8_t val;
    uint8_t flags;
};

struct Fifo {
    FifoItem item[FIFO_SIZE];
    uint8_t nItems;
};

struct SocUart {
    SocIc* ic;
    uint32_t baseAddr;
    uint8_t irqBase;
    SocUartReadF readF;
    SocUartWriteF writeF;
    void* accessFuncsData;
    Fifo rxFifo, txFifo;
    uint16_t ucon, ubrdiv;
    uint8_t ulcon, ufcon, umcon, utrstat, uerstat;
};

static void socUartPrvRecalc(SocUart* uart)
{
    for (uint8_t i = 0; i < 3; i++)
        socIcInt(uart->ic, uart->irqBase + i, false);
}

static uint32_t socUartPrvFstat(const SocUart* uart)
{
    uint32_t v = (uart->rxFifo.nItems & 0xF) | (uart->txFifo.nItems & 0xF) << 4;
    if (uart->rxFifo.nItems == FIFO_SIZE)
        v |= UFSTAT_RX_FULL;
    if (uart->txFifo.nItems == FIFO_SIZE)
        v |= UFSTAT_TX_FULL;
    return v;
}

// URXH reads as 0: no character ever arrives.
static bool socUartPrvRegRead(const SocUart* uart, uint32_t off, uint32_t* v)
{
    switch (off) {
    case reg::ULCON: *v = uart->ulcon; return true;
    case reg::UCON: *v = uart->ucon; return true;
    case reg::UFCON: *v = uart->ufcon; return true;
    case reg::UMCON: *v = uart->umcon; return true;
    case reg::UTRSTAT: *v = uart->utrstat; return true;
    case reg::UERSTAT: *v = uart->uerstat; return true;
    case reg::UFSTAT: *v = socUartPrvFstat(uart); return true;
    case reg::UMSTAT: *v = 0; return true;
    case reg::URXH: *v = 0; return true;
    case reg::UBRDIV: *v = uart->ubrdiv; return true;
    default: return false;
    }
}

// A character written to UTXH is dropped.
static bool socUartPrvRegWrite(SocUart* uart, uint32_t off, uint32_t v)
{
    switch (off) {
    case reg::ULCON: uart->ulcon = uint8_t(v & 0x7F); return true;
    case reg::UCON: uart->ucon = uint16_t(v & 0x7EF); return true;
    case reg::UFCON:
        uart->ufcon = uint8_t(v & 0xF1);
        if (v & UFCON_RX_RESET)
            uart->rxFifo.nItems = 0;
        if (v & UFCON_TX_RESET)
            uart->txFifo.nItems = 0;
        return true;
    case reg::UMCON: uart->umcon = uint8_t(v & 0x11); return true;
    case reg::UTXH: return true;
    case reg::UBRDIV: uart->ubrdiv = uint16_t(v); return true;
    default: return false;
    }
}

// Words or bytes at word offsets; a byte write is the whole new value.
static bool socUartPrvMemAccessF(void* userData, uint32_t pa, uint_fast8_t size, bool write, void* buf)
{
    SocUart* uart = static_cast<SocUart*>(userData);
    if ((size != 4 && size != 1) || (pa & 3))
        return unitBadAccess("socUartPrvMemAccessF", write, size, pa);
    const uint32_t off = pa - uart->baseAddr;
    uint32_t v = 0;
    if (write) {
        memcpy(&v, buf, size);
        if (!socUartPrvRegWrite(uart, off, v))
            return false;
        if (off != reg::UTXH)
            socUartPrvRecalc(uart);
        return true;
    }
    if (!socUartPrvRegRead(uart, off, &v))
        return false;
    memcpy(buf, &v, size);
    if (off != reg::URXH)
        socUartPrvRecalc(uart);
    return true;
}

SocUart* socUartInit(ArmMem* physMem, SocIc* ic, uint32_t baseAddr, uint8_t irq)
{
    char msg[64];
    snprintf(msg, sizeof msg, "cannot alloc UART at 0x%08x", (unsigned)baseAddr);
    SocUart* uart = unitAlloc<SocUart>(msg);
    uart->ic = ic;
    uart->baseAddr = baseAddr;
    uart->irqBase = irq;
    uart->utrstat = UTRSTAT_IDLE;
    snprintf(msg, sizeof msg, "cannot add UART at 0x%08x to MEM\n", (unsigned)baseAddr);
    unitRegionAdd(physMem, baseAddr, S3C24XX_UART_SIZE, socUartPrvMemAccessF, uart, msg);
    socUartPrvRecalc(uart);
    return uart;
}

// The source and sink are kept for the record, but the unit moves no
// characters, so socUartProcess has nothing to do.
void socUartSetFuncs(SocUart* uart, SocUartReadF readF, SocUartWriteF writeF, void* userData)
{
    uart->readF = readF;
    uart->writeF = writeF;
    uart->accessFuncsData = userData;
}

void socUartProcess(SocUart*) {}
