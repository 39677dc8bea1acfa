// PXA25x/PXA26x USB device controller. The guest's USB driver finds the
// controller present and idle: the control register and the two interrupt
// mask registers store what is written, and nothing is ever received or
// sent, so no interrupt is raised and no DMA request driven. Every other
// register, the endpoint FIFOs among them, refuses the access.
#include "pxa255_UDC.h"

#include "util.h"

#include <cstring>

namespace reg {
constexpr uint32_t UDCCR = 0x000;
constexpr uint32_t REG4 = 0x004;  // plain storage
constexpr uint32_t UICR0 = 0x050;
constexpr uint32_t UICR1 = 0x054;
}  // namespace reg

struct Pxa255Udc {
    SocDma* dma;
    SocIc* ic;
    uint32_t reg4;
    uint8_t ccr;
    uint8_t uicr0, uicr1;
};

static uint8_t* pxa255UdcPrvByteReg(Pxa255Udc* udc, uint32_t off)
{
    switch (off) {
    case reg::UDCCR: return &udc->ccr;
    case reg::UICR0: return &udc->uicr0;
    case reg::UICR1: return &udc->uicr1;
    default: return nullptr;
    }
}

static bool pxa255UdcPrvMemAccessF(void* userData, uint32_t pa, uint_fast8_t size, bool write, void* buf)
{
    Pxa255Udc* udc = static_cast<Pxa255Udc*>(userData);
    if (size != 4)
        return unitBadAccess("pxa255UdcPrvMemAccessF", write, size, pa);
    const uint32_t off = pa - PXA_UDC_BASE;
    uint32_t v = 0;
    if (write)
        memcpy(&v, buf, 4);
    if (off == reg::REG4) {
        if (write)
            udc->reg4 = v;
        else
            v = udc->reg4;
    } else if (uint8_t* r = pxa255UdcPrvByteReg(udc, off)) {
        if (write)
            *r = uint8_t(v);
        else
            v = *r;
    } else
        return false;
    if (!write)
        memcpy(buf, &v, 4);
    return true;
}

Pxa255Udc* pxa255UdcInit(ArmMem* physMem, SocIc* ic, SocDma* dma)
{
    Pxa255Udc* udc = unitAlloc<Pxa255Udc>("cannot alloc UDC");
    udc->ic = ic;
    udc->dma = dma;
    udc->ccr = 0xA0;
    udc->uicr0 = 0xFF;
    udc->uicr1 = 0xFF;
    unitRegionAdd(physMem, PXA_UDC_BASE, PXA_UDC_SIZE, pxa255UdcPrvMemAccessF, udc, "cannot add UDC to MEM\n");
    return udc;
}
