// PXA27x USB device controller. The guest's USB driver can configure the
// controller and its 24 endpoints and finds it idle: no host is ever
// attached, so nothing sets a status bit, no interrupt is raised and no DMA
// request driven. The endpoint FIFOs hold no data to move; touching one
// means the guest believes a transfer is under way, which this model cannot
// follow, so it stops the emulation.
#include "pxa270_UDC.h"

#include "util.h"

#include <cstring>

namespace reg {
constexpr uint32_t UDCCR = 0x000;
constexpr uint32_t UDCICR0 = 0x004;
constexpr uint32_t UDCICR1 = 0x008;
constexpr uint32_t UDCISR0 = 0x00C;
constexpr uint32_t UDCISR1 = 0x010;
constexpr uint32_t UDCFNR = 0x014;
constexpr uint32_t UDCOTGICR = 0x018;
constexpr uint32_t UDCOTGISR = 0x01C;
constexpr uint32_t UP2OCR = 0x020;
constexpr uint32_t UP3OCR = 0x024;
constexpr uint32_t UDCCSR0 = 0x100;
constexpr uint32_t UDCCSR1 = 0x104;  // UDCCSR1-23 up to 0x15C
constexpr uint32_t UDCCSR23 = 0x15C;
constexpr uint32_t UDCBCR0 = 0x200;  // UDCBCR0-23
constexpr uint32_t UDCBCR23 = 0x25C;
constexpr uint32_t UDCDR0 = 0x300;  // UDCDR0-23, the endpoint FIFOs
constexpr uint32_t UDCDR23 = 0x35C;
constexpr uint32_t UDCCRA = 0x404;  // UDCCRA-UDCCRX: endpoints 1-23
constexpr uint32_t UDCCRX = 0x45C;
}  // namespace reg

// UDCCR: enable (0) and OTG enable (31) follow the value, bits 2-4 are
// write-one-to-clear events, the rest of the stored bits keep their state.
static constexpr uint32_t UDCCR_WRITTEN = 0x80000001;
static constexpr uint32_t UDCCR_KEPT = 0x70011FFE;
static constexpr uint32_t UDCCR_W1C = 0x0000001C;
static constexpr uint32_t UDCICR1_MASK = 0xF800FFFF;
static constexpr uint32_t UDCISR1_MASK = 0xF800FFFF;
static constexpr uint32_t UDCOTG_MASK = 0x010303FF;
static constexpr uint32_t UP2OCR_MASK = 0x070307FF;
static constexpr uint32_t UP3OCR_MASK = 0x3;
static constexpr uint32_t UDCCRn_MASK = 0x07FFFFFF;

// Endpoint control/status: bits the guest sets (SET), clears by writing 1
// (W1C), and bits that keep their state (KEPT) on a write.
struct CsrRule {
    uint16_t kept, set, w1c;
};
static constexpr CsrRule CSR0_RULE = {0x1FF, 0x20E, 0x191};
static constexpr CsrRule CSRn_RULE = {0x3D7, 0x1A8, 0x016};

static constexpr unsigned NUM_EPS = 24;

struct Ep {
    uint32_t ccra;  // endpoint configuration
    uint16_t csr;   // control and status
    uint16_t bcr;   // byte count
};

struct Pxa270Udc {
    SocDma* dma;
    SocIc* ic;
    Ep ep[NUM_EPS];
    uint32_t udccr;
    uint32_t udcicr[2];
    uint32_t udcisr[2];
    uint32_t udcotgicr, udcotgisr;
    uint32_t up2ocr;
    uint16_t udcfnr;
    uint8_t up3ocr;
};

static uint16_t pxa270UdcPrvCsrWrite(uint16_t csr, uint32_t v, const CsrRule& r)
{
    return uint16_t(((csr & r.kept) | (v & r.set)) & ~(v & r.w1c));
}

static bool pxa270UdcPrvEpAccess(Pxa270Udc* udc, uint32_t off, bool write, uint32_t* v)
{
    switch (off) {
    case reg::UDCCSR0:
        if (write)
            udc->ep[0].csr = pxa270UdcPrvCsrWrite(udc->ep[0].csr, *v, CSR0_RULE);
        else
            *v = udc->ep[0].csr;
        return true;
    case reg::UDCCSR1 ... reg::UDCCSR23: {
        Ep& ep = udc->ep[(off - reg::UDCCSR0) / 4];
        if (write)
            ep.csr = pxa270UdcPrvCsrWrite(ep.csr, *v, CSRn_RULE);
        else
            *v = ep.csr;
        return true;
    }
    case reg::UDCBCR0 ... reg::UDCBCR23:
        if (!write)
            *v = udc->ep[(off - reg::UDCBCR0) / 4].bcr;
        return true;
    case reg::UDCDR0 ... reg::UDCDR23:
        emuStop("FIFO %c for USB EP %d\n", write ? 'W' : 'R', int((off - reg::UDCDR0) / 4));
    case reg::UDCCRA ... reg::UDCCRX: {
        // UDCCRA is endpoint 1's: endpoint 0 has a fixed configuration.
        Ep& ep = udc->ep[(off - reg::UDCCRA) / 4 + 1];
        if (write)
            ep.ccra = *v & UDCCRn_MASK;
        else
            *v = ep.ccra;
        return true;
    }
    default: return false;
    }
}

static bool pxa270UdcPrvRegRead(const Pxa270Udc* udc, uint32_t off, uint32_t* v)
{
    switch (off) {
    case reg::UDCCR: *v = udc->udccr; return true;
    case reg::UDCICR0: *v = udc->udcicr[0]; return true;
    case reg::UDCICR1: *v = udc->udcicr[1]; return true;
    case reg::UDCISR0: *v = udc->udcisr[0]; return true;
    case reg::UDCISR1: *v = udc->udcisr[1]; return true;
    case reg::UDCFNR: *v = udc->udcfnr; return true;
    case reg::UDCOTGICR: *v = udc->udcotgicr; return true;
    case reg::UDCOTGISR: *v = udc->udcotgisr; return true;
    case reg::UP2OCR: *v = udc->up2ocr; return true;
    case reg::UP3OCR: *v = udc->up3ocr; return true;
    default: return false;
    }
}

static bool pxa270UdcPrvRegWrite(Pxa270Udc* udc, uint32_t off, uint32_t v)
{
    switch (off) {
    case reg::UDCCR:
        udc->udccr = ((v & UDCCR_WRITTEN) | (udc->udccr & UDCCR_KEPT)) & ~(v & UDCCR_W1C);
        return true;
    case reg::UDCICR0: udc->udcicr[0] = v; return true;
    case reg::UDCICR1: udc->udcicr[1] = v & UDCICR1_MASK; return true;
    // The interrupt status bits are cleared by writing 1; nothing here ever
    // sets one, so the guest always finds them clear.
    case reg::UDCISR0: udc->udcisr[0] &= ~v; return true;
    case reg::UDCISR1: udc->udcisr[1] &= ~(v & UDCISR1_MASK); return true;
    case reg::UDCFNR: return true;  // frame number: read-only
    case reg::UDCOTGICR: udc->udcotgicr = v & UDCOTG_MASK; return true;
    case reg::UDCOTGISR: udc->udcotgisr &= ~(v & UDCOTG_MASK); return true;
    case reg::UP2OCR: udc->up2ocr = v & UP2OCR_MASK; return true;
    case reg::UP3OCR: udc->up3ocr = uint8_t(v & UP3OCR_MASK); return true;
    default: return false;
    }
}

static bool pxa270UdcPrvMemAccessF(void* userData, uint32_t pa, uint_fast8_t size, bool write, void* buf)
{
    Pxa270Udc* udc = static_cast<Pxa270Udc*>(userData);
    if (size != 4)
        return unitBadAccess("pxa270UdcPrvMemAccessF", write, size, pa);
    const uint32_t off = pa - PXA_UDC_BASE;
    if (off & 3)
        return false;  // every register is a word
    uint32_t v = 0;
    if (write)
        memcpy(&v, buf, 4);
    const bool ok = off >= reg::UDCCSR0 ? pxa270UdcPrvEpAccess(udc, off, write, &v)
                    : write             ? pxa270UdcPrvRegWrite(udc, off, v)
                                        : pxa270UdcPrvRegRead(udc, off, &v);
    if (ok && !write)
        memcpy(buf, &v, 4);
    return ok;
}

Pxa270Udc* pxa270UdcInit(ArmMem* physMem, SocIc* ic, SocDma* dma)
{
    Pxa270Udc* udc = unitAlloc<Pxa270Udc>("cannot alloc UDC");
    udc->ic = ic;
    udc->dma = dma;
    udc->up2ocr = 0x00030000;
    unitRegionAdd(physMem, PXA_UDC_BASE, PXA_UDC_SIZE, pxa270UdcPrvMemAccessF, udc, "cannot add UDC to MEM\n");
    return udc;
}
