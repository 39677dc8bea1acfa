// S3C24xx interrupt controller. SRCPND latches raised lines until the guest
// clears them; INTMSK masks IRQ-steered sources, INTMOD steers a source to
// FIQ. The sub-sources have their own SUBSRCPND and INTSUBMSK, and each group
// of them shows as one main source, recomputed at every change so that it
// cannot be raised or kept on its own.
//
// The IRQ side latches one source in INTPND/INTOFFSET: the lowest-numbered
// candidate wins (PRIORITY is stored only), and the latch holds, whatever
// happens to that source's pending and mask bits, until the guest writes its
// bit to INTPND. The FIQ side has no latch and no mask: any pending
// FIQ-steered source holds the FIQ input up.
#include "s3c24xx_IC.h"

#include "CPU.h"
#include "mem.h"
#include "util.h"


namespace reg {
constexpr uint32_t SRCPND = 0x00;
constexpr uint32_t INTMOD = 0x04;
constexpr uint32_t INTMSK = 0x08;
constexpr uint32_t PRIORITY = 0x0C;
constexpr uint32_t INTPND = 0x10;
constexpr uint32_t INTOFFSET = 0x14;
constexpr uint32_t SUBSRCPND = 0x18;
constexpr uint32_t INTSUBMSK = 0x1C;
}  // namespace reg

// The folded main sources, cleared before they are derived anew.
static constexpr uint32_t FOLDED_CLEAR_2410 = 0x6F7F7FFF;  // 31, 28, 23, 15
static constexpr uint32_t FOLDED_CLEAR_2440 = 0x6F7F7DBF;  // and 9, 6
static constexpr uint8_t NUM_SOURCES = 48;
static constexpr uint8_t INTOFFSET_NONE = 0xFF;

// Which sub-sources (bits of SUBSRCPND) make up which main source.
struct SubFold {
    uint16_t subs;
    uint8_t main;
    bool only2440;
};

static constexpr SubFold kFolds[] = {
    {0x0600, 31, false},  // touch screen, ADC
    {0x01C0, 15, false},  // UART2
    {0x0038, 23, false},  // UART1
    {0x0007, 28, false},  // UART0
    {0x1800, 6, true},    // camera
    {0x6000, 9, true},    // watchdog, AC97
};

struct SocIc {
    ArmCpu* cpu;
    uint32_t srcpnd;
    uint32_t intmod;  // set bit: FIQ
    uint32_t intmsk;  // set bit: masked from IRQ
    uint32_t priority;
    uint16_t intsubmsk;
    uint16_t subsrcpnd;
    int8_t intofst;  // the latched source, negative for none
    bool wasIrq, wasFiq;
    bool soc40;
};

static void socIcPrvRecalc(SocIc* ic)
{
    ic->srcpnd &= ic->soc40 ? FOLDED_CLEAR_2440 : FOLDED_CLEAR_2410;
    const uint16_t active = ic->subsrcpnd & ~ic->intsubmsk;
    for (const SubFold& f : kFolds)
        if ((active & f.subs) && (ic->soc40 || !f.only2440))
            ic->srcpnd |= 1u << f.main;

    if (ic->intofst < 0) {
        const uint32_t candidates = ic->srcpnd & ~ic->intmod & ~ic->intmsk;
        if (candidates)
            ic->intofst = int8_t(__builtin_ctz(candidates));
    }
    const bool irq = ic->intofst >= 0;
    const bool fiq = (ic->srcpnd & ic->intmod) != 0;
    if (irq != ic->wasIrq)
        cpuIrq(ic->cpu, false, irq);
    if (fiq != ic->wasFiq)
        cpuIrq(ic->cpu, true, fiq);
    ic->wasIrq = irq;
    ic->wasFiq = fiq;
}

static bool socIcPrvRegRead(const SocIc* ic, uint32_t off, uint32_t* v)
{
    switch (off) {
    case reg::SRCPND: *v = ic->srcpnd; return true;
    case reg::INTMOD: *v = ic->intmod; return true;
    case reg::INTMSK: *v = ic->intmsk; return true;
    case reg::PRIORITY: *v = ic->priority; return true;
    case reg::INTPND: *v = ic->intofst >= 0 ? 1u << ic->intofst : 0; return true;
    case reg::INTOFFSET: *v = ic->intofst >= 0 ? uint32_t(ic->intofst) : INTOFFSET_NONE; return true;
    case reg::SUBSRCPND: *v = ic->subsrcpnd; return true;
    case reg::INTSUBMSK: *v = ic->intsubmsk; return true;
    default: return false;
    }
}

static bool socIcPrvRegWrite(SocIc* ic, uint32_t off, uint32_t v)
{
    switch (off) {
    case reg::SRCPND: ic->srcpnd &= ~v; break;
    case reg::INTMOD: ic->intmod = v; break;
    case reg::INTMSK: ic->intmsk = v; break;
    case reg::PRIORITY: ic->priority = v; break;
    case reg::INTPND:
        if (ic->intofst >= 0 && (v >> ic->intofst & 1))
            ic->intofst = -1;
        break;
    case reg::SUBSRCPND: ic->subsrcpnd &= uint16_t(~v); break;
    case reg::INTSUBMSK: ic->intsubmsk = uint16_t(v); break;
    default: return false;  // INTOFFSET is read-only
    }
    socIcPrvRecalc(ic);
    return true;
}

static bool socIcPrvMemAccessF(void* userData, uint32_t pa, uint_fast8_t size, bool write, void* buf)
{
    return unitWordAccess("socIcPrvMemAccessF", static_cast<SocIc*>(userData), S3C24XX_IC_BASE, pa, size, write, buf,
                          socIcPrvRegRead, socIcPrvRegWrite);
}

SocIc* socIcInit(ArmCpu* cpu, ArmMem* physMem, uint_fast8_t socRev)
{
    SocIc* ic = unitAlloc<SocIc>("cannot alloc IC");
    ic->cpu = cpu;
    ic->intmsk = 0xFFFFFFFF;
    ic->priority = 0x7F;
    ic->intsubmsk = 0xFFFF;
    ic->intofst = -1;
    ic->soc40 = socRev == 1;
    unitRegionAdd(physMem, S3C24XX_IC_BASE, S3C24XX_IC_SIZE, socIcPrvMemAccessF, ic, "cannot add IC to MEM\n");
    socIcPrvRecalc(ic);
    return ic;
}

// A raise sets the pending bit even when it is already set, so a unit that
// raises at every step brings back a source the guest has just cleared.
void socIcInt(SocIc* ic, uint_fast8_t intNum, bool raise)
{
    if (intNum >= NUM_SOURCES)
        emuStop("no interrupt source %u\n", (unsigned)intNum);
    if (intNum >= S3C24XX_SUB_INTS_START) {
        const uint16_t bit = uint16_t(1u << (intNum - S3C24XX_SUB_INTS_START));
        ic->subsrcpnd = raise ? (ic->subsrcpnd | bit) : (ic->subsrcpnd & ~bit);
    } else {
        const uint32_t bit = 1u << intNum;
        ic->srcpnd = raise ? (ic->srcpnd | bit) : (ic->srcpnd & ~bit);
    }
    socIcPrvRecalc(ic);
}
