// PXA GPIO: four banks of 32 pins, of which the PXA25x brings out 85, the
// PXA26x 90 and the PXA27x 121. A pin's level is its output latch while the
// guest has it as an output and the level driven from outside (by the board
// or a chip) while it is an input. Edge detection looks at every level change,
// outputs and alternate-function pins included, and GEDR drives the three
// GPIO interrupt lines. Alternate functions change only what socGpioGetState
// reports; nothing here routes a pin to another unit.
#include "pxa_GPIO.h"

#include "pxa_IC.h"
#include "util.h"

#include <cstring>

namespace reg {
// Banks 0-2 of each kind sit 4 bytes apart, the kinds 12 bytes apart; bank 3
// repeats the same layout from GPLR3.
constexpr uint32_t GPLR0 = 0x00;
constexpr uint32_t GPDR0 = 0x0C;
constexpr uint32_t GPSR0 = 0x18;
constexpr uint32_t GPCR0 = 0x24;
constexpr uint32_t GRER0 = 0x30;
constexpr uint32_t GFER0 = 0x3C;
constexpr uint32_t GEDR0 = 0x48;
constexpr uint32_t KIND_STRIDE = 0x0C;
constexpr uint32_t GAFR0_L = 0x54;  // GAFR0_L, GAFR0_U, ... GAFR3_U at 0x70
constexpr uint32_t GAFR3_U = 0x70;
constexpr uint32_t GPLR3 = 0x100;
constexpr uint32_t GEDR3 = 0x148;
}  // namespace reg

static constexpr unsigned NUM_BANKS = 4;
static constexpr unsigned NUM_AFRS = 8;
// Pins that can have a change callback. Bank 3 goes on to bit 31, but pins
// 121-127 exist only as register bits the guest may set.
static constexpr unsigned NUM_NOTIF = 121;

struct SocGpio {
    SocIc* ic;
    uint8_t socRev;
    uint8_t nGpios;
    uint32_t latches[NUM_BANKS];
    uint32_t inputs[NUM_BANKS];  // driven from outside with socGpioSetState
    uint32_t levels[NUM_BANKS];  // GPLR
    uint32_t dirs[NUM_BANKS];    // set bit: output
    uint32_t riseDet[NUM_BANKS];
    uint32_t fallDet[NUM_BANKS];
    uint32_t detStatus[NUM_BANKS];
    uint32_t AFRs[NUM_AFRS];  // 2 bits per pin, 16 pins per register
    GpioChangedNotifF notifF[NUM_NOTIF];
    void* notifD[NUM_NOTIF];
    GpioDirsChangedF dirNotifF;
    void* dirNotifD;
};

static void socGpioPrvRecalcBank(SocGpio* gpio, unsigned b)
{
    const uint32_t old = gpio->levels[b];
    const uint32_t now = (gpio->latches[b] & gpio->dirs[b]) | (gpio->inputs[b] & ~gpio->dirs[b]);
    const uint32_t changed = old ^ now;
    if (!changed)
        return;
    // Stored before the callbacks run: a callback that drives another pin of
    // this bank (a key matrix answering a column scan on its rows) recalculates
    // from these levels, and what it drove survives its return.
    gpio->levels[b] = now;
    for (unsigned bit = 32; bit-- > 0;) {
        const unsigned pin = b * 32 + bit;
        if ((changed >> bit & 1) && pin < NUM_NOTIF && gpio->notifF[pin])
            gpio->notifF[pin](gpio->notifD[pin], pin, old >> bit & 1, now >> bit & 1);
    }
    gpio->detStatus[b] |= (changed & now & gpio->riseDet[b]) | (changed & old & gpio->fallDet[b]);
}

static void socGpioPrvRecalcIntrs(SocGpio* gpio)
{
    const uint32_t* st = gpio->detStatus;
    socIcInt(gpio->ic, PXA_I_GPIO_all, (st[0] & ~3u) || st[1] || st[2] || st[3]);
    socIcInt(gpio->ic, PXA_I_GPIO_1, st[0] & 2);
    socIcInt(gpio->ic, PXA_I_GPIO_0, st[0] & 1);
}

// Finds the banked register at `off`: `kind` becomes the offset of its bank-0
// sibling (GPLR0, GPDR0, ...). False for offsets that hold no banked register.
static bool socGpioPrvDecode(uint32_t off, uint32_t* kind, unsigned* bank)
{
    if (off < reg::GAFR0_L) {
        *kind = off / reg::KIND_STRIDE * reg::KIND_STRIDE;
        *bank = off % reg::KIND_STRIDE / 4;
        return true;
    }
    if (off >= reg::GPLR3 && off <= reg::GEDR3 && (off - reg::GPLR3) % reg::KIND_STRIDE == 0) {
        *kind = off - reg::GPLR3;
        *bank = 3;
        return true;
    }
    return false;
}

static bool socGpioPrvIsAfr(uint32_t off)
{
    return off >= reg::GAFR0_L && off <= reg::GAFR3_U;
}

static uint32_t socGpioPrvRegRead(const SocGpio* gpio, uint32_t off)
{
    uint32_t kind;
    unsigned b;
    if (socGpioPrvIsAfr(off))
        return gpio->AFRs[(off - reg::GAFR0_L) / 4];
    if (!socGpioPrvDecode(off, &kind, &b))
        return 0;
    switch (kind) {
    case reg::GPLR0: return gpio->levels[b];
    case reg::GPDR0: return gpio->dirs[b];
    case reg::GRER0: return gpio->riseDet[b];
    case reg::GFER0: return gpio->fallDet[b];
    case reg::GEDR0: return gpio->detStatus[b];
    default: return 0;  // GPSR, GPCR: write-only
    }
}

static void socGpioPrvRegWrite(SocGpio* gpio, uint32_t off, uint32_t v)
{
    uint32_t kind;
    unsigned b;
    if (socGpioPrvIsAfr(off)) {
        const unsigned i = (off - reg::GAFR0_L) / 4;
        gpio->AFRs[i] = v;
        socGpioPrvRecalcBank(gpio, i / 2);
        socGpioPrvRecalcIntrs(gpio);
        return;
    }
    if (!socGpioPrvDecode(off, &kind, &b))
        return;
    switch (kind) {
    case reg::GPDR0:
        gpio->dirs[b] = v;
        socGpioPrvRecalcBank(gpio, b);
        if (gpio->dirNotifF)
            gpio->dirNotifF(gpio->dirNotifD);
        break;
    case reg::GPSR0:
        gpio->latches[b] |= v;
        socGpioPrvRecalcBank(gpio, b);
        break;
    case reg::GPCR0:
        gpio->latches[b] &= ~v;
        socGpioPrvRecalcBank(gpio, b);
        break;
    case reg::GEDR0: gpio->detStatus[b] &= ~v; break;
    case reg::GRER0: gpio->riseDet[b] = v; return;
    case reg::GFER0: gpio->fallDet[b] = v; return;
    default: return;  // GPLR: read-only
    }
    socGpioPrvRecalcIntrs(gpio);
}

// Writes must be whole registers; reads of 1, 2 or 4 bytes give the addressed
// bytes of the register.
static bool socGpioPrvMemAccessF(void* userData, uint32_t pa, uint_fast8_t size, bool write, void* buf)
{
    SocGpio* gpio = static_cast<SocGpio*>(userData);
    const uint32_t off = (pa - PXA_GPIO_BASE) & ~3u;
    if (write) {
        if (size != 4)
            return unitBadAccess("socGpioPrvMemAccessF", write, size, pa);
        uint32_t v;
        memcpy(&v, buf, 4);
        socGpioPrvRegWrite(gpio, off, v);
        return true;
    }
    if (size != 1 && size != 2 && size != 4)
        return unitBadAccess("socGpioPrvMemAccessF", write, size, pa);
    const uint32_t v = socGpioPrvRegRead(gpio, off) >> (8 * (pa & 3));
    memcpy(buf, &v, size);
    return true;
}

SocGpio* socGpioInit(ArmMem* physMem, SocIc* ic, uint_fast8_t socRev)
{
    SocGpio* gpio = unitAlloc<SocGpio>("cannot alloc GPIO");
    gpio->ic = ic;
    gpio->socRev = socRev;
    gpio->nGpios = socRev == 2 ? 121 : socRev == 1 ? 90 : 85;
    unitRegionAdd(physMem, PXA_GPIO_BASE, PXA_GPIO_SIZE, socGpioPrvMemAccessF, gpio, "cannot add GPIO to MEM\n");
    return gpio;
}

void socGpioSetState(SocGpio* gpio, uint_fast8_t gpioNum, bool on)
{
    if (gpioNum >= gpio->nGpios)
        return;
    const unsigned b = gpioNum / 32;
    const uint32_t bit = 1u << (gpioNum % 32);
    gpio->inputs[b] = on ? (gpio->inputs[b] | bit) : (gpio->inputs[b] & ~bit);
    socGpioPrvRecalcBank(gpio, b);
    socGpioPrvRecalcIntrs(gpio);
}

SocGpioState socGpioGetState(SocGpio* gpio, uint_fast8_t gpioNum)
{
    if (gpioNum >= gpio->nGpios)
        return SocGpioStateNoSuchGpio;
    const uint32_t fn = gpio->AFRs[gpioNum / 16] >> (2 * (gpioNum % 16)) & 3;
    // On the PXA26x the pins from 86 on are GPIOs with function 1, not 0.
    const uint32_t gpioFn = gpio->socRev == 1 && gpioNum >= 86 ? 1 : 0;
    if (fn != gpioFn)
        return SocGpioState(SocGpioStateAFR0 + fn);
    const unsigned b = gpioNum / 32;
    const uint32_t bit = 1u << (gpioNum % 32);
    if (!(gpio->dirs[b] & bit))
        return SocGpioStateHiZ;
    return gpio->latches[b] & bit ? SocGpioStateHigh : SocGpioStateLow;
}

void socGpioSetNotif(SocGpio* gpio, uint_fast8_t gpioNum, GpioChangedNotifF notifF, void* userData)
{
    if (gpioNum >= gpio->nGpios)
        return;
    gpio->notifF[gpioNum] = notifF;
    gpio->notifD[gpioNum] = userData;
}

void socGpioSetDirsChangedNotif(SocGpio* gpio, GpioDirsChangedF notifF, void* userData)
{
    gpio->dirNotifF = notifF;
    gpio->dirNotifD = userData;
}
