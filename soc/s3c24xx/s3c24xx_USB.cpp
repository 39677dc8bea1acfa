// S3C24xx USB device controller. The guest's driver finds its registers and
// an idle bus: no host ever connects, so no transfer happens, no interrupt
// status bit is ever set and the unit drives no interrupt line. The endpoint
// registers are reached through INDEX_REG. The function address, the frame
// number, the endpoint FIFOs and the DMA registers are refused.
#include "s3c24xx_USB.h"

#include "util.h"

#include <cstring>

namespace reg {
constexpr uint32_t PWR_REG = 0x144;
constexpr uint32_t EP_INT_REG = 0x148;
constexpr uint32_t USB_INT_REG = 0x158;
constexpr uint32_t EP_INT_EN_REG = 0x15C;
constexpr uint32_t USB_INT_EN_REG = 0x16C;
constexpr uint32_t INDEX_REG = 0x178;
constexpr uint32_t MAXP_REG = 0x180;
constexpr uint32_t IN_CSR1_REG = 0x184;  // EP0_CSR for endpoint 0
constexpr uint32_t IN_CSR2_REG = 0x188;
constexpr uint32_t OUT_CSR1_REG = 0x190;
constexpr uint32_t OUT_CSR2_REG = 0x194;
}  // namespace reg

static constexpr unsigned NUM_EPS = 5;

struct UsbEp {
    uint8_t IN_CSR1, IN_CSR2, OUT_CSR1, OUT_CSR2, MAXP;
};

struct S3C24xxUsb {
    SocDma* dma;
    SocIc* ic;
    UsbEp ep[NUM_EPS];
    uint8_t EP_INT_REG, USB_INT_REG, EP_INT_EN_REG, USB_INT_EN_REG, PWR_REG, INDEX_REG;
};

static bool s3c24xxUsbPrvRegRead(const S3C24xxUsb* usb, uint32_t off, uint8_t* v)
{
    const UsbEp& ep = usb->ep[usb->INDEX_REG];
    switch (off) {
    case reg::PWR_REG: *v = usb->PWR_REG; return true;
    case reg::EP_INT_REG: *v = usb->EP_INT_REG; return true;
    case reg::USB_INT_REG: *v = usb->USB_INT_REG; return true;
    case reg::EP_INT_EN_REG: *v = usb->EP_INT_EN_REG; return true;
    case reg::USB_INT_EN_REG: *v = usb->USB_INT_EN_REG; return true;
    case reg::INDEX_REG: *v = usb->INDEX_REG; return true;
    case reg::MAXP_REG: *v = ep.MAXP; return true;
    case reg::IN_CSR1_REG: *v = ep.IN_CSR1; return true;
    case reg::IN_CSR2_REG: *v = ep.IN_CSR2; return true;
    case reg::OUT_CSR1_REG: *v = ep.OUT_CSR1; return true;
    case reg::OUT_CSR2_REG: *v = ep.OUT_CSR2; return true;
    default: return false;
    }
}

// The status bits of the CSRs (packet ready, FIFO not empty and the like)
// are the controller's: a write keeps them.
static bool s3c24xxUsbPrvRegWrite(S3C24xxUsb* usb, uint32_t off, uint8_t v)
{
    UsbEp& ep = usb->ep[usb->INDEX_REG];
    switch (off) {
    case reg::PWR_REG: usb->PWR_REG = v & 0x0F; return true;
    case reg::EP_INT_REG: usb->EP_INT_REG &= uint8_t(~(v & 0x1F)); return true;
    case reg::USB_INT_REG: usb->USB_INT_REG &= uint8_t(~(v & 0x07)); return true;
    case reg::EP_INT_EN_REG: usb->EP_INT_EN_REG = v & 0x1F; return true;
    case reg::USB_INT_EN_REG: usb->USB_INT_EN_REG = v & 0x05; return true;
    case reg::INDEX_REG: usb->INDEX_REG = v < NUM_EPS ? v : 0; return true;
    case reg::MAXP_REG: ep.MAXP = v & 0x0F; return true;
    case reg::IN_CSR1_REG: ep.IN_CSR1 = uint8_t((v & 0xEE) | (ep.IN_CSR1 & 0x19)); return true;
    case reg::IN_CSR2_REG: ep.IN_CSR2 = v & 0xF0; return true;
    case reg::OUT_CSR1_REG: ep.OUT_CSR1 = uint8_t((v & 0xB0) | (ep.OUT_CSR1 & 0x41)); return true;
    case reg::OUT_CSR2_REG: ep.OUT_CSR2 = v & 0xE0; return true;
    default: return false;
    }
}

// Bytes or words at word offsets; a write takes the low byte.
static bool s3c24xxUsbPrvMemAccessF(void* userData, uint32_t pa, uint_fast8_t size, bool write, void* buf)
{
    S3C24xxUsb* usb = static_cast<S3C24xxUsb*>(userData);
    if ((size != 4 && size != 1) || (pa & 3))
        return unitBadAccess("s3c24xxUsbPrvMemAccessF", write, size, pa);
    const uint32_t off = pa - S3C24XX_USB_BASE;
    if (write)
        return s3c24xxUsbPrvRegWrite(usb, off, *static_cast<const uint8_t*>(buf));
    uint8_t b;
    if (!s3c24xxUsbPrvRegRead(usb, off, &b))
        return false;
    const uint32_t v = b;
    memcpy(buf, &v, size);
    return true;
}

S3C24xxUsb* s3c24xxUsbInit(ArmMem* physMem, SocIc* ic, SocDma* dma)
{
    S3C24xxUsb* usb = unitAlloc<S3C24xxUsb>("cannot alloc USB");
    usb->dma = dma;
    usb->ic = ic;
    for (UsbEp& ep : usb->ep)
        ep.IN_CSR2 = 0x20;
    usb->EP_INT_EN_REG = 0xFF;
    usb->USB_INT_EN_REG = 0x04;
    unitRegionAdd(physMem, S3C24XX_USB_BASE, S3C24XX_USB_SIZE, s3c24xxUsbPrvMemAccessF, usb, "cannot add USB to MEM\n");
    return usb;
}
