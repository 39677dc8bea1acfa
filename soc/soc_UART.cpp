// The serial port of the PXA and OMAP families: a 16550-style register file
// with 64-entry transmit and receive FIFOs, a transmit shift register,
// interrupt identification and a receive timeout. Each family places it in
// a register block of its own size (its socUartInit) and drives its line
// through the family's interrupt controller. socUartProcess is the line:
// each call shifts out at most one character and takes in at most one.
// Characters keep their line conditions (break, framing and parity error)
// in the bits above the byte while they sit in a FIFO, so the line status
// follows the character being read.
// The run loop may leave a port's step out while it is idle (socUartIdle):
// every change of the state the interrupt identification is built from
// either rebuilds it at once or leaves recalcDue for the next step, so a
// step that moves no character and has no rebuild due changes nothing.
// The receive timeout interrupt rides on the receive-data enable; the
// timeout and modem-status enables (IER bits 4 and 3) are only stored.
// Not modelled: baud rates (the divisor latch is only stored), modem-status
// interrupts, IrDA (the guest is told when it selects it) and DMA mode,
// which stops the emulation.
#include "soc_UART.h"

#include "socClock.h"
#include "soc_IC.h"
#include "util.h"

#include <cstdio>
#include <cstring>

// Register indices: (address - base) >> 2.
namespace reg {
constexpr uint32_t RBR_THR_DLL = 0;
constexpr uint32_t IER_DLH = 1;
constexpr uint32_t IIR_FCR = 2;
constexpr uint32_t LCR = 3;
constexpr uint32_t MCR = 4;
constexpr uint32_t LSR = 5;
constexpr uint32_t MSR = 6;
constexpr uint32_t SPR = 7;
constexpr uint32_t ISR = 8;
}  // namespace reg

static constexpr uint8_t UART_IER_DMAE = 0x80;
static constexpr uint8_t UART_IER_UUE = 0x40;
static constexpr uint8_t UART_IER_NRZE = 0x20;
static constexpr uint8_t UART_IER_RLSE = 0x04;
static constexpr uint8_t UART_IER_TIE = 0x02;
static constexpr uint8_t UART_IER_RAVIE = 0x01;

static constexpr uint8_t UART_IIR_FIFOES = 0xC0;
static constexpr uint8_t UART_IIR_RCV_TIMEOUT = 0x0C;
static constexpr uint8_t UART_IIR_RECV_ERR = 0x06;
static constexpr uint8_t UART_IIR_RECV_DATA = 0x04;
static constexpr uint8_t UART_IIR_SEND_DATA = 0x02;
static constexpr uint8_t UART_IIR_NOINT = 0x01;

static constexpr uint8_t UART_FCR_ITL_MASK = 0xC0;
static constexpr uint8_t UART_FCR_RESETTF = 0x04;
static constexpr uint8_t UART_FCR_RESETRF = 0x02;
static constexpr uint8_t UART_FCR_TRFIFOE = 0x01;

static constexpr uint8_t UART_LCR_DLAB = 0x80;
static constexpr uint8_t UART_LCR_SB = 0x40;

static constexpr uint8_t UART_LSR_FIFOE = 0x80;
static constexpr uint8_t UART_LSR_TEMT = 0x40;
static constexpr uint8_t UART_LSR_TDRQ = 0x20;
static constexpr uint8_t UART_LSR_BI = 0x10;
static constexpr uint8_t UART_LSR_FE = 0x08;
static constexpr uint8_t UART_LSR_PE = 0x04;
static constexpr uint8_t UART_LSR_OE = 0x02;
static constexpr uint8_t UART_LSR_DR = 0x01;

static constexpr uint8_t UART_MCR_LOOP = 0x10;
static constexpr uint8_t UART_MCR_OUT2 = 0x08;

static constexpr uint8_t UART_ISR_IRDA = 0x03;  // transmit and receive IrDA mode

static constexpr uint8_t IER_RESET = UART_IER_UUE | UART_IER_NRZE;
static constexpr uint8_t LSR_IDLE = UART_LSR_TEMT | UART_LSR_TDRQ;
static constexpr uint8_t MSR_RESET = 0x10;  // CTS asserted
static constexpr uint8_t IIR_FIFOS_ON = UART_IIR_FIFOES | UART_IIR_NOINT;

static constexpr uint8_t UART_FIFO_DEPTH = 64;
static constexpr uint8_t UART_FIFO_EMPTY = 0xFF;
// TDRQ asks for more data while the transmit FIFO is at most half full.
static constexpr unsigned TX_HALF = 32;
// Receive timeout: RX holds data and this many steps passed without a new
// character.
static constexpr unsigned RCV_TIMEOUT_STEPS = 4;
static constexpr unsigned RCV_IDLE_MAX = 5;
static constexpr uint16_t CHAR_FLAGS = 0xFF00;

// `read` indexes the oldest entry, `write` the next free one; read == write
// means full, read == UART_FIFO_EMPTY empty.
struct UartFifo {
    uint8_t read;
    uint8_t write;
    uint16_t buf[UART_FIFO_DEPTH];
};

struct SocUart {
    SocIc* ic;
    uint32_t baseAddr;
    const char* family;  // names the port in its messages
    SocUartReadF readF;
    SocUartWriteF writeF;
    void* accessFuncsData;
    UartFifo TX, RX;
    uint16_t transmitShift;
    uint16_t transmitHolding;  // FIFOs off
    uint16_t receiveHolding;   // FIFOs off, with the character's flags
    SocWake wake;
    uint8_t irq;  // the whole number: OMAP level-2 sources go up to 63
    uint8_t cyclesSinceRecv;
    // The state changed without socUartPrvRecalc: the next step rebuilds.
    bool recalcDue;
    bool line;  // the level last reported to the interrupt controller
    uint8_t IER, IIR, FCR, LCR, LSR, MCR, MSR, SPR, DLL, DLH, ISR;
};

static void socUartPrvFifoFlush(UartFifo* f)
{
    f->read = UART_FIFO_EMPTY;
    f->write = UART_FIFO_EMPTY;
}

static uint8_t socUartPrvFifoNext(uint8_t idx)
{
    return uint8_t((idx + 1) % UART_FIFO_DEPTH);
}

static bool socUartPrvFifoPut(UartFifo* f, uint16_t v)
{
    if (f->read == UART_FIFO_EMPTY) {
        f->buf[0] = v;
        f->read = 0;
        f->write = 1;
        return true;
    }
    if (f->read == f->write)
        return false;
    f->buf[f->write] = v;
    f->write = socUartPrvFifoNext(f->write);
    return true;
}

static uint16_t socUartPrvFifoGet(UartFifo* f)
{
    if (f->read == UART_FIFO_EMPTY)
        return 0xFFFF;
    const uint16_t v = f->buf[f->read];
    f->read = socUartPrvFifoNext(f->read);
    if (f->read == f->write)
        socUartPrvFifoFlush(f);
    return v;
}

static unsigned socUartPrvFifoUsed(const UartFifo* f)
{
    if (f->read == UART_FIFO_EMPTY)
        return 0;
    if (f->write > f->read)
        return f->write - f->read;
    return f->write + UART_FIFO_DEPTH - f->read;
}

// The n-th oldest entry; n must be below the used count.
static uint16_t socUartPrvFifoPeekNth(const UartFifo* f, unsigned n)
{
    return f->buf[(f->read + n) % UART_FIFO_DEPTH];
}

static uint16_t socUartPrvFifoPeek(const UartFifo* f)
{
    return socUartPrvFifoPeekNth(f, 0);
}

static uint_fast16_t socUartPrvDefaultRead(void*)
{
    return UART_CHAR_NONE;
}

static void socUartPrvDefaultWrite(uint_fast16_t, void*) {}

static uint_fast16_t socUartPrvGetchar(SocUart* uart)
{
    return uart->readF(uart->accessFuncsData);
}

static void socUartPrvPutchar(SocUart* uart, uint_fast16_t chr)
{
    uart->writeF(chr, uart->accessFuncsData);
}

static bool socUartPrvFifosOn(const SocUart* uart)
{
    return uart->FCR & UART_FCR_TRFIFOE;
}

static void socUartPrvIrq(SocUart* uart, bool raise)
{
    // OUT2 gates the line to the interrupt controller; in loopback the port
    // is cut off from it.
    const bool out = (uart->MCR & (UART_MCR_OUT2 | UART_MCR_LOOP)) == UART_MCR_OUT2;
    uart->line = raise && out;
    socIcInt(uart->ic, uart->irq, uart->line);
}

static uint8_t socUartPrvLineFlags(uint16_t chr)
{
    return (chr & UART_CHAR_BREAK ? UART_LSR_BI : 0) | (chr & UART_CHAR_FRAME_ERR ? UART_LSR_FE : 0) |
           (chr & UART_CHAR_PAR_ERR ? UART_LSR_PE : 0);
}

static unsigned socUartPrvTriggerLevel(const SocUart* uart)
{
    static constexpr unsigned levels[4] = {1, 8, 16, 32};
    return levels[(uart->FCR & UART_FCR_ITL_MASK) >> 6];
}

static bool socUartPrvRxHasError(const SocUart* uart)
{
    const unsigned used = socUartPrvFifoUsed(&uart->RX);
    for (unsigned i = 0; i < used; i++)
        if (socUartPrvFifoPeekNth(&uart->RX, i) & CHAR_FLAGS)
            return true;
    return false;
}

// Rebuilds the interrupt identification in IIR (bits 6-7 stay) and the line
// status bits that describe the character at the head of the receiver, then
// drives the line. Sources in priority order: receive error, data at the
// trigger level, receive timeout, transmit request.
static void socUartPrvRecalc(SocUart* uart)
{
    uart->recalcDue = false;
    uart->IIR &= UART_IIR_FIFOES;
    uart->LSR &= UART_LSR_TEMT | UART_LSR_TDRQ | UART_LSR_OE | UART_LSR_DR;
    bool identified = false;

    if (!socUartPrvFifosOn(uart)) {
        if (uart->LSR & UART_LSR_DR) {
            uart->LSR |= socUartPrvLineFlags(uart->receiveHolding);
            if ((uart->receiveHolding & CHAR_FLAGS) && (uart->IER & UART_IER_RLSE)) {
                uart->IIR |= UART_IIR_RECV_ERR;
                socUartPrvIrq(uart, true);
                return;
            }
            if (uart->IER & UART_IER_RAVIE) {
                uart->IIR |= UART_IIR_RECV_DATA;
                socUartPrvIrq(uart, true);
                return;
            }
        }
    } else {
        if ((uart->IER & UART_IER_RLSE) && socUartPrvRxHasError(uart)) {
            uart->LSR |= UART_LSR_FIFOE;
            uart->IIR |= UART_IIR_RECV_ERR;
            identified = true;
        }
        const unsigned used = socUartPrvFifoUsed(&uart->RX);
        if (used) {
            uart->LSR |= socUartPrvLineFlags(socUartPrvFifoPeek(&uart->RX));
            if (!identified && used >= socUartPrvTriggerLevel(uart) && (uart->IER & UART_IER_RAVIE)) {
                uart->IIR |= UART_IIR_RECV_DATA;
                identified = true;
            }
            if (uart->cyclesSinceRecv >= RCV_TIMEOUT_STEPS && (uart->IER & UART_IER_RAVIE)) {
                if (!identified)
                    uart->IIR |= UART_IIR_RCV_TIMEOUT;
                socUartPrvIrq(uart, true);
                return;
            }
        }
    }

    if (identified) {
        socUartPrvIrq(uart, true);
    } else if ((uart->LSR & UART_LSR_TDRQ) && (uart->IER & UART_IER_TIE)) {
        uart->IIR |= UART_IIR_SEND_DATA;
        socUartPrvIrq(uart, true);
    } else {
        uart->IIR |= UART_IIR_NOINT;
        socUartPrvIrq(uart, false);
    }
}

// A character enters the transmitter: the idle shift register takes it at
// once, else the FIFO or the holding register; with no room it is lost.
static void socUartPrvSendChar(SocUart* uart, uint16_t chr)
{
    socWakeUp(uart->wake);
    if (uart->LSR & UART_LSR_TEMT) {
        uart->transmitShift = chr;
        uart->LSR &= ~UART_LSR_TEMT;
    } else if (socUartPrvFifosOn(uart)) {
        socUartPrvFifoPut(&uart->TX, chr);
        if (socUartPrvFifoUsed(&uart->TX) > TX_HALF)
            uart->LSR &= ~UART_LSR_TDRQ;
    } else if (uart->LSR & UART_LSR_TDRQ) {
        uart->transmitHolding = chr;
        uart->LSR &= ~UART_LSR_TDRQ;
    }
}

static uint8_t socUartPrvRbrRead(SocUart* uart)
{
    if (!(uart->LSR & UART_LSR_DR))
        return 0;
    // Without FIFOs the read clears DR alone; the line and the
    // identification follow at the next step.
    if (!socUartPrvFifosOn(uart)) {
        uart->LSR &= ~UART_LSR_DR;
        uart->recalcDue = true;
        socWakeUp(uart->wake);
        return uint8_t(uart->receiveHolding);
    }
    const uint8_t v = uint8_t(socUartPrvFifoGet(&uart->RX));
    if (!socUartPrvFifoUsed(&uart->RX))
        uart->LSR &= ~UART_LSR_DR;
    socUartPrvRecalc(uart);
    return v;
}

// With DLAB set the first two indices are the divisor latch.
static bool socUartPrvIsDivisor(const SocUart* uart, uint32_t idx)
{
    return (uart->LCR & UART_LCR_DLAB) && idx <= reg::IER_DLH;
}

static uint8_t socUartPrvRegRead(SocUart* uart, uint32_t idx)
{
    if (socUartPrvIsDivisor(uart, idx))
        return idx == reg::RBR_THR_DLL ? uart->DLL : uart->DLH;
    switch (idx) {
    case reg::RBR_THR_DLL: return socUartPrvRbrRead(uart);
    case reg::IER_DLH: return uart->IER;
    case reg::IIR_FCR: return uart->IIR;
    case reg::LCR: return uart->LCR;
    case reg::MCR: return uart->MCR;
    case reg::LSR: return uart->LSR;
    case reg::MSR: return uart->MSR;
    case reg::SPR: return uart->SPR;
    case reg::ISR: return uart->ISR;
    default: return 0;
    }
}

static void socUartPrvIerWrite(SocUart* uart, uint8_t v)
{
    if ((v ^ uart->IER) & UART_IER_DMAE)
        emuStop("%s: DMA mode cannot be enabled", uart->family);
    if ((v & ~uart->IER) & UART_IER_UUE) {
        uart->LSR = LSR_IDLE;
        uart->MSR = MSR_RESET;
    }
    uart->IER = v;
}

// Only turning the FIFOs on or off acts; the reset bits take effect at that
// moment and are ignored while the FIFOs stay on.
static void socUartPrvFcrWrite(SocUart* uart, uint8_t v)
{
    if ((v ^ uart->FCR) & UART_FCR_TRFIFOE) {
        if (v & UART_FCR_TRFIFOE) {
            if (v & UART_FCR_RESETRF)
                socUartPrvFifoFlush(&uart->RX);
            if (v & UART_FCR_RESETTF) {
                socUartPrvFifoFlush(&uart->TX);
                uart->LSR = LSR_IDLE;
            }
            uart->IIR = IIR_FIFOS_ON;
        } else {
            socUartPrvFifoFlush(&uart->RX);
            socUartPrvFifoFlush(&uart->TX);
            uart->LSR = LSR_IDLE;
            uart->IIR = UART_IIR_NOINT;
        }
    }
    uart->FCR = v;
}

static void socUartPrvRegWrite(SocUart* uart, uint32_t idx, uint8_t v)
{
    // The divisor is only stored (no baud rate is modelled), and a divisor
    // write leaves the interrupt state as it is.
    if (socUartPrvIsDivisor(uart, idx)) {
        (idx == reg::RBR_THR_DLL ? uart->DLL : uart->DLH) = v;
        return;
    }
    switch (idx) {
    case reg::RBR_THR_DLL: socUartPrvSendChar(uart, v); break;
    case reg::IER_DLH: socUartPrvIerWrite(uart, v); break;
    case reg::IIR_FCR: socUartPrvFcrWrite(uart, v); break;
    case reg::LCR:
        // Ending a break sends it.
        if ((uart->LCR & ~v) & UART_LCR_SB)
            socUartPrvSendChar(uart, UART_CHAR_BREAK);
        uart->LCR = v;
        break;
    case reg::MCR: uart->MCR = v; break;
    case reg::SPR: uart->SPR = v; break;
    case reg::ISR:
        uart->ISR = v;
        if (v & UART_ISR_IRDA)
            fprintf(stderr, "UART: IrDA mode set on UART\n");
        break;
    default: break;  // LSR, MSR and the unused indices ignore writes
    }
    socUartPrvRecalc(uart);
}

// Byte and word accesses reach a register's low byte. Other sizes are
// reported and then complete without effect, unlike the other units: the
// guest goes on.
static bool socUartPrvMemAccessF(void* userData, uint32_t pa, uint_fast8_t size, bool write, void* buf)
{
    SocUart* uart = static_cast<SocUart*>(userData);
    if (size != 1 && size != 4) {
        unitBadAccess("socUartPrvMemAccessF", write, size, pa);
        if (!write)
            memset(buf, 0, size);
        return true;
    }
    const uint32_t idx = (pa - uart->baseAddr) >> 2;
    if (write) {
        socUartPrvRegWrite(uart, idx, *static_cast<const uint8_t*>(buf));
        return true;
    }
    const uint32_t v = socUartPrvRegRead(uart, idx);
    memcpy(buf, &v, size);
    return true;
}

SocUart* socUartCreate(ArmMem* physMem, SocIc* ic, uint32_t baseAddr, uint8_t irq, uint32_t size,
                       const char* family)
{
    char msg[64];
    snprintf(msg, sizeof msg, "cannot alloc UART at 0x%08x", (unsigned)baseAddr);
    SocUart* uart = unitAlloc<SocUart>(msg);
    uart->ic = ic;
    uart->baseAddr = baseAddr;
    uart->family = family;
    uart->irq = irq;
    uart->IER = IER_RESET;
    uart->IIR = UART_IIR_NOINT;
    uart->LSR = LSR_IDLE;
    uart->MSR = MSR_RESET;
    uart->recalcDue = true;
    // The count is read only while a received character waits, and every
    // character starts it again: until the first one it has run out.
    uart->cyclesSinceRecv = RCV_IDLE_MAX;
    socUartPrvFifoFlush(&uart->TX);
    socUartPrvFifoFlush(&uart->RX);
    socUartSetFuncs(uart, nullptr, nullptr, nullptr);
    snprintf(msg, sizeof msg, "cannot add UART at 0x%08x to MEM\n", (unsigned)baseAddr);
    unitRegionAdd(physMem, baseAddr, size, socUartPrvMemAccessF, uart, msg);
    return uart;
}

void socUartSetFuncs(SocUart* uart, SocUartReadF readF, SocUartWriteF writeF, void* userData)
{
    uart->readF = readF ? readF : socUartPrvDefaultRead;
    uart->writeF = writeF ? writeF : socUartPrvDefaultWrite;
    uart->accessFuncsData = userData;
    if (readF)
        socWakeUp(uart->wake);
}

void socUartSetWake(SocUart* uart, SocWake wake)
{
    uart->wake = wake;
}

bool socUartIdle(const SocUart* uart)
{
    return (uart->LSR & UART_LSR_TEMT) && !uart->recalcDue && uart->readF == socUartPrvDefaultRead &&
           uart->cyclesSinceRecv >= RCV_IDLE_MAX && !socIcReportActs(uart->ic, uart->irq, uart->line);
}

// Reports whether the transmitter had a character to shift out.
static bool socUartPrvTransmit(SocUart* uart)
{
    if (uart->LSR & UART_LSR_TEMT)
        return false;
    socUartPrvPutchar(uart, uart->transmitShift);
    if (socUartPrvFifosOn(uart)) {
        if (!socUartPrvFifoUsed(&uart->TX)) {
            uart->LSR |= UART_LSR_TEMT;
            return true;
        }
        uart->transmitShift = socUartPrvFifoGet(&uart->TX);
        if (socUartPrvFifoUsed(&uart->TX) <= TX_HALF)
            uart->LSR |= UART_LSR_TDRQ;
    } else if (uart->LSR & UART_LSR_TDRQ) {
        uart->LSR |= UART_LSR_TEMT;
    } else {
        uart->transmitShift = uart->transmitHolding;
        uart->LSR |= UART_LSR_TDRQ;
    }
    return true;
}

// Reports whether the receiver's state changed: a character came, or the
// count towards the receive timeout went on.
static bool socUartPrvReceive(SocUart* uart)
{
    const uint_fast16_t chr = socUartPrvGetchar(uart);
    if (chr == UART_CHAR_NONE) {
        if (uart->cyclesSinceRecv >= RCV_IDLE_MAX)
            return false;
        uart->cyclesSinceRecv++;
        return true;
    }
    uart->cyclesSinceRecv = 0;
    if (socUartPrvFifosOn(uart)) {
        if (!socUartPrvFifoPut(&uart->RX, uint16_t(chr)))
            uart->LSR |= UART_LSR_OE;
    } else if (uart->LSR & UART_LSR_DR) {
        // Overrun: the character already held stays, the new one is lost.
        uart->LSR |= UART_LSR_OE;
    } else {
        uart->receiveHolding = uint16_t(chr);
    }
    uart->LSR |= UART_LSR_DR;
    return true;
}

// The identification is rebuilt only when something changed: it is a
// function of the port's state alone. Every step reports the line all the
// same, where the controller would make something of the repeated report.
void socUartProcess(SocUart* uart)
{
    const bool sent = socUartPrvTransmit(uart);
    const bool received = socUartPrvReceive(uart);
    if (sent || received || uart->recalcDue)
        socUartPrvRecalc(uart);
    else if (socIcReportActs(uart->ic, uart->irq, uart->line))
        socIcInt(uart->ic, uart->irq, uart->line);
}
