// OMAP USB function controller. No host is ever attached, so the device
// stays unconfigured: the guest may set up the controller and its endpoints,
// but no interrupt source and no device-status bit ever becomes set. The
// endpoint commands the guest issues through the control register are traced
// on standard error and otherwise dropped. The interrupt controller and DMA
// pointers are kept for the traffic that never comes.
#include "omap_USB.h"

#include "omap_Access.h"
#include "util.h"

#include <cstdio>

namespace reg {
constexpr uint32_t EP_NUM = 0x04;
constexpr uint32_t CTRL = 0x0C;
constexpr uint32_t SYSCON1 = 0x18;
constexpr uint32_t DEVSTAT = 0x20;
constexpr uint32_t IRQ_EN = 0x28;
constexpr uint32_t IRQ_SRC = 0x30;
constexpr uint32_t EP0 = 0x80;
constexpr uint32_t EP_RX_FIRST = 0x84;  // endpoints 1-15, one word each
constexpr uint32_t EP_TX_FIRST = 0xC4;
}  // namespace reg

static constexpr uint8_t EP_NUM_MASK = 0x7F;
static constexpr uint8_t EP_NUM_EP = 0x0F;
static constexpr uint16_t SYSCON1_MASK = 0x117;
static constexpr uint8_t IRQ_EN_MASK = 0xB9;
static constexpr uint16_t EP0_MASK = 0x37FF;
static constexpr unsigned NUM_EPS = 15;

// The endpoint commands of the control register, in the order they trace.
static constexpr struct {
    uint8_t bit;
    const char* name;
} kCtrlCmds[] = {{0, "reset"}, {1, "clear"}, {2, "FIFO ON"}, {6, "HALT"}, {7, "UNHALT"}};

struct OmapUsb {
    ArmMem* mem;
    SocDma* dma;
    SocIc* ic;
    uint16_t syscon1;
    uint16_t irqSrc;
    uint16_t ep0Cfg;
    uint16_t rxEpCfg[NUM_EPS];
    uint16_t txEpCfg[NUM_EPS];
    uint8_t epNum;
    uint8_t irqEn;
    uint8_t devStat;
};

static void omapUsbPrvCtrlWrite(const OmapUsb* usb, uint32_t v)
{
    for (const auto& cmd : kCtrlCmds)
        if (v >> cmd.bit & 1)
            fprintf(stderr, "USB: %s ep %u\n", cmd.name, unsigned(usb->epNum & EP_NUM_EP));
}

// The configuration word of a receive or transmit endpoint 1-15, or null.
static uint16_t* omapUsbPrvEpCfg(OmapUsb* usb, uint32_t off)
{
    if (off >= reg::EP_RX_FIRST && off < reg::EP_RX_FIRST + 4 * NUM_EPS)
        return &usb->rxEpCfg[(off - reg::EP_RX_FIRST) / 4];
    if (off >= reg::EP_TX_FIRST && off < reg::EP_TX_FIRST + 4 * NUM_EPS)
        return &usb->txEpCfg[(off - reg::EP_TX_FIRST) / 4];
    return nullptr;
}

static bool omapUsbPrvReg(OmapUsb* usb, uint32_t off, bool write, uint32_t& v)
{
    switch (off) {
    case reg::EP_NUM: omapRegPlain(usb->epNum, EP_NUM_MASK, write, v); return true;
    case reg::CTRL:
        if (write)
            omapUsbPrvCtrlWrite(usb, v);
        else
            v = 0;
        return true;
    case reg::SYSCON1: omapRegPlain(usb->syscon1, SYSCON1_MASK, write, v); return true;
    case reg::DEVSTAT:
        if (!write)
            v = usb->devStat;
        return !write;
    case reg::IRQ_EN: omapRegPlain(usb->irqEn, IRQ_EN_MASK, write, v); return true;
    case reg::IRQ_SRC:
        if (!write) {
            v = usb->irqSrc;
            usb->irqSrc = 0;
        }
        return true;
    case reg::EP0: omapRegPlain(usb->ep0Cfg, EP0_MASK, write, v); return true;
    default: break;
    }
    uint16_t* cfg = omapUsbPrvEpCfg(usb, off);
    if (cfg)
        omapRegPlain(*cfg, 0xFFFF, write, v);
    return cfg != nullptr;
}

static constexpr OmapRegBlock<OmapUsb> kBlock = {"omapUsbPrvMemAccessF", OMAP_ACCESS_2 | OMAP_ACCESS_4,
                                                 OMAP_USB_SIZE - 1, omapUsbPrvReg};

OmapUsb* omapUsbInit(ArmMem* physMem, SocIc* ic, SocDma* dma)
{
    OmapUsb* usb = unitAlloc<OmapUsb>("cannot alloc USB");
    usb->mem = physMem;
    usb->dma = dma;
    usb->ic = ic;
    unitRegionAdd(physMem, OMAP_USB_BASE, OMAP_USB_SIZE, omapRegBlockAccessF<OmapUsb, kBlock>, usb,
                  "cannot add USB to MEM\n");
    return usb;
}
