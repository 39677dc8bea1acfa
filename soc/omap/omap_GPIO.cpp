// OMAP GPIO, MPUIO and keyboard lines. Each bank computes its pin levels from
// the inputs driven from outside, the guest's output latches, the direction
// word (1 = input) and the pin-control word (1 = the pin is a GPIO; a pin
// given to its other function reads 0). A level change in the direction that
// the pin's edge select asks for (1 = rising) latches its status bit unless
// the pin is masked.
//
// The shared bank and the MPUIO bank drive their interrupts as levels from
// the unmasked status. The keyboard lines pulse theirs on every unmasked edge
// they latch: nothing can clear the keyboard's status, so a pulse only on
// status bits not seen before would give each row a single interrupt for
// the whole run.
//
// Every register of the shared block honours pin control: reads are masked
// with it and writes leave the bits of non-GPIO pins alone. Of the keyboard
// only the column directions, the row latch, the interrupt state and the mask
// are reachable. The keyboard lines come out of reset with every line a GPIO,
// the rows inputs and the columns outputs driving low, so a key press pulls
// its row low and reaches the row latch with no scan at all.
#include "omap_GPIO.h"

#include "omap_Access.h"
#include "omap_IC.h"
#include "util.h"

namespace reg {
// Shared GPIO block
constexpr uint32_t DATA_INPUT = 0x00;
constexpr uint32_t DATA_OUTPUT = 0x04;
constexpr uint32_t DIRECTION_CONTROL = 0x08;
constexpr uint32_t INTERRUPT_CONTROL = 0x0C;
constexpr uint32_t INTERRUPT_MASK = 0x10;
constexpr uint32_t INTERRUPT_STATUS = 0x14;
constexpr uint32_t PIN_CONTROL = 0x18;
// MPUIO block
constexpr uint32_t INPUT_LATCH = 0x00;
constexpr uint32_t OUTPUT_REG = 0x04;
constexpr uint32_t IO_CNTL = 0x08;
constexpr uint32_t UNKNOWN_0C = 0x0C;
constexpr uint32_t KBR_LATCH = 0x10;
constexpr uint32_t KBC_REG = 0x14;
constexpr uint32_t GPIO_EVENT_MODE = 0x18;
constexpr uint32_t GPIO_INT_EDGE = 0x1C;
constexpr uint32_t KBD_INT = 0x20;
constexpr uint32_t GPIO_INT = 0x24;
constexpr uint32_t KBD_MASKIT = 0x28;
constexpr uint32_t GPIO_MASKIT = 0x2C;
constexpr uint32_t GPIO_DEBOUNCING = 0x30;
constexpr uint32_t GPIO_LATCH = 0x34;
}  // namespace reg

static constexpr unsigned PINS_PER_BANK = 16;
static constexpr uint16_t KBD_COLS = 0x00FF;
static constexpr unsigned KBD_ROWS_SHIFT = 8;
static constexpr uint16_t KBR_LATCH_ROWS = 0x1F;  // rows 0-4
static constexpr uint16_t KBR_LATCH_UNUSED = 0xFFE0;
static constexpr uint16_t KBD_MASKIT_ALL = 0xFFFF;
static constexpr uint16_t KBD_MASKIT_COLS = 0x00FF;
static constexpr uint8_t EVENT_MODE_MASK = 0x3F;
static constexpr uint8_t EVENT_MODE_ON = 0x01;
static constexpr uint16_t DEBOUNCE_MASK = 0x1FF;

struct OmapGpioBank {
    uint8_t ofst;
    uint8_t irqNo;
    uint16_t inputs;
    uint16_t latches;
    uint16_t dir;
    uint16_t intMask;
    uint16_t intSta;
    uint16_t prevVals;
    uint16_t intCtl;
    uint16_t pinCtl;
    uint16_t eventLatch;
    uint8_t eventConfig;
    uint16_t unknown_0x0c;
    GpioChangedNotifF notifF[PINS_PER_BANK];
    void* notifD[PINS_PER_BANK];
    bool irqIsEdge;
};

struct SocGpio {
    SocIc* ic;
    OmapGpioBank shared, mpuio, kbd;
    uint16_t mpuioDebounce;
    GpioDirsChangedF dirNotifF;
    void* dirNotifD;
};

static OmapGpioBank* omapGpioPrvBank(SocGpio* gpio, unsigned pin)
{
    switch (pin / PINS_PER_BANK) {
    case 0: return &gpio->shared;
    case 1: return &gpio->mpuio;
    default: return &gpio->kbd;
    }
}

static void omapGpioPrvRecalc(SocGpio* gpio, OmapGpioBank* b)
{
    const uint16_t levels = b->pinCtl & ((b->dir & b->inputs) | (~b->dir & b->latches));
    const uint16_t old = b->prevVals;
    const uint16_t changed = old ^ levels;
    const uint16_t events = changed & ~b->intMask & ~(levels ^ b->intCtl);
    b->intSta |= events;
    // Stored before anything is called out: a change callback may drive
    // another pin of this bank (a key matrix answering a column scan on its
    // rows), and what that nested recalculation finds must survive.
    b->prevVals = levels;
    if (b->irqIsEdge) {
        if (events)
            omapIcPulse(gpio->ic, b->irqNo);
    } else
        socIcInt(gpio->ic, b->irqNo, b->intSta & ~b->intMask);
    if ((b->eventConfig & EVENT_MODE_ON) && (events >> (b->eventConfig >> 1) & 1))
        b->eventLatch = levels;
    for (unsigned i = 0; i < PINS_PER_BANK; i++)
        if ((changed >> i & 1) && b->notifF[i])
            b->notifF[i](b->notifD[i], b->ofst + i, old >> i & 1, levels >> i & 1);
}

static void omapGpioPrvDirsChanged(SocGpio* gpio)
{
    if (gpio->dirNotifF)
        gpio->dirNotifF(gpio->dirNotifD);
}

// A direction write: recalculates and tells the watcher only on a change.
static void omapGpioPrvDirWrite(SocGpio* gpio, OmapGpioBank* b, uint16_t dir)
{
    if (dir == b->dir)
        return;
    b->dir = dir;
    omapGpioPrvRecalc(gpio, b);
    omapGpioPrvDirsChanged(gpio);
}

// Shared-bank writes change only the bits of pins that are GPIOs.
static uint16_t omapGpioPrvMasked(const OmapGpioBank* b, uint16_t old, uint16_t v)
{
    return (v & b->pinCtl) | (old & ~b->pinCtl);
}

static bool omapGpioPrvSharedRead(const OmapGpioBank* b, uint32_t off, uint32_t* v)
{
    switch (off) {
    case reg::DATA_INPUT: *v = b->inputs & b->pinCtl; return true;
    case reg::DATA_OUTPUT: *v = b->latches & b->pinCtl; return true;
    case reg::DIRECTION_CONTROL: *v = b->dir & b->pinCtl; return true;
    case reg::INTERRUPT_CONTROL: *v = b->intCtl & b->pinCtl; return true;
    case reg::INTERRUPT_MASK: *v = b->intMask & b->pinCtl; return true;
    case reg::INTERRUPT_STATUS: *v = b->intSta & b->pinCtl; return true;
    case reg::PIN_CONTROL: *v = b->pinCtl; return true;
    default: return false;
    }
}

static bool omapGpioPrvSharedWrite(SocGpio* gpio, OmapGpioBank* b, uint32_t off, uint16_t v)
{
    switch (off) {
    case reg::DATA_OUTPUT: {
        const uint16_t latches = omapGpioPrvMasked(b, b->latches, v);
        if (latches != b->latches) {
            b->latches = latches;
            omapGpioPrvRecalc(gpio, b);
        }
        return true;
    }
    case reg::DIRECTION_CONTROL: omapGpioPrvDirWrite(gpio, b, omapGpioPrvMasked(b, b->dir, v)); return true;
    case reg::INTERRUPT_CONTROL: b->intCtl = omapGpioPrvMasked(b, b->intCtl, v); break;
    case reg::INTERRUPT_MASK: b->intMask = omapGpioPrvMasked(b, b->intMask, v); break;
    case reg::INTERRUPT_STATUS: b->intSta &= ~(v & b->pinCtl); break;
    case reg::PIN_CONTROL: b->pinCtl = v; break;
    default: return false;  // DATA_INPUT is read-only
    }
    omapGpioPrvRecalc(gpio, b);
    return true;
}

static bool omapGpioPrvSharedReg(SocGpio* gpio, uint32_t off, bool write, uint32_t& v)
{
    return write ? omapGpioPrvSharedWrite(gpio, &gpio->shared, off, uint16_t(v))
                 : omapGpioPrvSharedRead(&gpio->shared, off, &v);
}

static bool omapGpioPrvMpuioRead(SocGpio* gpio, uint32_t off, uint32_t* v)
{
    OmapGpioBank* m = &gpio->mpuio;
    const OmapGpioBank* k = &gpio->kbd;
    const uint16_t rows = (k->inputs >> KBD_ROWS_SHIFT) & KBR_LATCH_ROWS;
    switch (off) {
    case reg::INPUT_LATCH: *v = m->inputs; return true;
    case reg::OUTPUT_REG: *v = m->latches; return true;
    case reg::IO_CNTL: *v = m->dir; return true;
    case reg::UNKNOWN_0C: *v = m->unknown_0x0c; return true;
    case reg::KBR_LATCH: *v = KBR_LATCH_UNUSED | rows; return true;
    case reg::KBC_REG: *v = k->dir & KBD_COLS; return true;
    case reg::GPIO_EVENT_MODE: *v = m->eventConfig; return true;
    case reg::GPIO_INT_EDGE: *v = m->intCtl; return true;
    case reg::KBD_INT: *v = rows == KBR_LATCH_ROWS; return true;
    case reg::GPIO_INT:
        // Reading clears the status; the line keeps its level until the bank
        // is next recalculated.
        *v = m->intSta & ~m->intMask;
        m->intSta = 0;
        return true;
    case reg::KBD_MASKIT: *v = k->intMask >> 15; return true;
    case reg::GPIO_MASKIT: *v = m->intMask; return true;
    case reg::GPIO_DEBOUNCING: *v = gpio->mpuioDebounce; return true;
    case reg::GPIO_LATCH: *v = m->eventLatch; return true;
    default: return false;
    }
}

static bool omapGpioPrvMpuioWrite(SocGpio* gpio, uint32_t off, uint16_t v)
{
    OmapGpioBank* m = &gpio->mpuio;
    OmapGpioBank* k = &gpio->kbd;
    switch (off) {
    case reg::OUTPUT_REG:
        if (v != m->latches) {
            m->latches = v;
            omapGpioPrvRecalc(gpio, m);
        }
        return true;
    case reg::IO_CNTL: omapGpioPrvDirWrite(gpio, m, v); return true;
    case reg::UNKNOWN_0C: m->unknown_0x0c = v; return true;
    case reg::KBC_REG: omapGpioPrvDirWrite(gpio, k, uint16_t((k->dir & ~KBD_COLS) | (v & KBD_COLS))); return true;
    case reg::GPIO_EVENT_MODE: m->eventConfig = v & EVENT_MODE_MASK; return true;
    case reg::GPIO_INT_EDGE:
        m->intCtl = v;
        omapGpioPrvRecalc(gpio, m);
        return true;
    case reg::KBD_MASKIT: k->intMask = (v & 1) ? KBD_MASKIT_ALL : KBD_MASKIT_COLS; return true;
    case reg::GPIO_MASKIT:
        m->intMask = v;
        omapGpioPrvRecalc(gpio, m);
        return true;
    case reg::GPIO_DEBOUNCING: gpio->mpuioDebounce = v & DEBOUNCE_MASK; return true;
    case reg::KBR_LATCH:
    case reg::KBD_INT:
    case reg::GPIO_INT:
    case reg::GPIO_LATCH: return true;
    default: return false;  // INPUT_LATCH is read-only
    }
}

static bool omapGpioPrvMpuioReg(SocGpio* gpio, uint32_t off, bool write, uint32_t& v)
{
    return write ? omapGpioPrvMpuioWrite(gpio, off, uint16_t(v)) : omapGpioPrvMpuioRead(gpio, off, &v);
}

static constexpr OmapRegBlock<SocGpio> kSharedBlock = {"socGpioPrvSharedMemAccessF", OMAP_ACCESS_2 | OMAP_ACCESS_4,
                                                       OMAP_SHARED_GPIO_SIZE - 1, omapGpioPrvSharedReg};
static constexpr OmapRegBlock<SocGpio> kMpuioBlock = {"socGpioPrvMpuioMemAccessF", OMAP_ACCESS_2 | OMAP_ACCESS_4,
                                                      OMAP_MPUIO_SIZE - 1, omapGpioPrvMpuioReg};

struct OmapGpioBankReset {
    uint8_t ofst, irqNo;
    uint16_t latches, dir, intMask, intCtl, pinCtl;
    bool irqIsEdge;
};

static void omapGpioPrvReset(OmapGpioBank* b, const OmapGpioBankReset& r)
{
    b->ofst = r.ofst;
    b->irqNo = r.irqNo;
    b->latches = r.latches;
    b->dir = r.dir;
    b->intMask = r.intMask;
    b->intCtl = r.intCtl;
    b->pinCtl = r.pinCtl;
    b->irqIsEdge = r.irqIsEdge;
}

SocGpio* socGpioInit(ArmMem* physMem, SocIc* ic, uint_fast8_t)
{
    SocGpio* gpio = unitAlloc<SocGpio>("cannot alloc GPIO");
    gpio->ic = ic;
    // The rows' columns: first pin, interrupt, latches, dir, intMask, intCtl,
    // pinCtl, pulse interrupt.
    omapGpioPrvReset(&gpio->shared, {0, OMAP_I_GPIO, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, false});
    omapGpioPrvReset(&gpio->mpuio, {OMAP_GPIO_MPUIO_FIRST, OMAP_I_MPUIO, 0, 0xFFFF, 0, 0, 0xFFFF, false});
    omapGpioPrvReset(&gpio->kbd, {OMAP_GPIO_KBD_COL_FIRST, OMAP_I_KEYBOARD, 0, 0xFF00, 0xFF00, 0, 0xFFFF, true});
    unitRegionAdd(physMem, OMAP_SHARED_GPIO_BASE, OMAP_SHARED_GPIO_SIZE, omapRegBlockAccessF<SocGpio, kSharedBlock>,
                  gpio, "cannot add GPIO to MEM\n");
    unitRegionAdd(physMem, OMAP_MPUIO_BASE, OMAP_MPUIO_SIZE, omapRegBlockAccessF<SocGpio, kMpuioBlock>, gpio,
                  "cannot add MPUIO to MEM\n");
    omapGpioPrvRecalc(gpio, &gpio->shared);
    omapGpioPrvRecalc(gpio, &gpio->mpuio);
    omapGpioPrvRecalc(gpio, &gpio->kbd);
    return gpio;
}

void socGpioSetState(SocGpio* gpio, uint_fast8_t gpioNum, bool on)
{
    if (gpioNum >= OMAP_GPIO_NUM)
        return;
    OmapGpioBank* b = omapGpioPrvBank(gpio, gpioNum);
    const uint16_t bit = uint16_t(1u << (gpioNum % PINS_PER_BANK));
    const uint16_t inputs = on ? (b->inputs | bit) : (b->inputs & ~bit);
    if (inputs == b->inputs)
        return;
    b->inputs = inputs;
    omapGpioPrvRecalc(gpio, b);
}

SocGpioState socGpioGetState(SocGpio* gpio, uint_fast8_t gpioNum)
{
    if (gpioNum >= OMAP_GPIO_NUM)
        return SocGpioStateNoSuchGpio;
    const OmapGpioBank* b = omapGpioPrvBank(gpio, gpioNum);
    const unsigned i = gpioNum % PINS_PER_BANK;
    if (!(b->pinCtl >> i & 1))
        return SocGpioStateAFR1;
    if (b->dir >> i & 1)
        return SocGpioStateHiZ;
    return (b->latches >> i & 1) ? SocGpioStateHigh : SocGpioStateLow;
}

void socGpioSetNotif(SocGpio* gpio, uint_fast8_t gpioNum, GpioChangedNotifF notifF, void* userData)
{
    if (gpioNum >= OMAP_GPIO_NUM)
        return;
    OmapGpioBank* b = omapGpioPrvBank(gpio, gpioNum);
    b->notifF[gpioNum % PINS_PER_BANK] = notifF;
    b->notifD[gpioNum % PINS_PER_BANK] = userData;
}

void socGpioSetDirsChangedNotif(SocGpio* gpio, GpioDirsChangedF notifF, void* userData)
{
    gpio->dirNotifF = notifF;
    gpio->dirNotifD = userData;
}
