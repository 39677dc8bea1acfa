// PXA interrupt controller. The units drive level lines into ICPR; ICMR masks
// them and ICLR steers each one to FIQ (bit set) or IRQ (bit clear). The
// PXA27x adds a second bank for sources 32-63, the highest-priority register
// ICHP built from the priority entries, and the same registers reached as
// coprocessor 6. Nothing is latched here: a pending bit follows its line.
// ICCR is kept for the guest to read back; the core never idles, so its
// "only unmasked sources wake the core" bit has nothing to act on.
#include "pxa_IC.h"

#include "CPU.h"
#include "mem.h"
#include "util.h"

#include <cstring>
#include <iterator>

namespace reg {
constexpr uint32_t ICIP = 0x00;
constexpr uint32_t ICMR = 0x04;
constexpr uint32_t ICLR = 0x08;
constexpr uint32_t ICFP = 0x0C;
constexpr uint32_t ICPR = 0x10;
constexpr uint32_t ICCR = 0x14;
constexpr uint32_t ICHP = 0x18;    // PXA27x
constexpr uint32_t IPR0 = 0x1C;    // IPR0-IPR31 up to 0x98
constexpr uint32_t ICIP2 = 0x9C;   // PXA27x, as are the next four
constexpr uint32_t ICMR2 = 0xA0;
constexpr uint32_t ICLR2 = 0xA4;
constexpr uint32_t ICFP2 = 0xA8;
constexpr uint32_t ICPR2 = 0xAC;
constexpr uint32_t IPR32 = 0xB0;   // IPR32-IPR39 up to 0xCC
}  // namespace reg

static constexpr unsigned NUM_IPR_LOW = 32;
static constexpr unsigned NUM_IPR = 40;
static constexpr uint32_t IPR_VALID = 0x80000000;
static constexpr uint8_t PRIO_VALID = 0x80;
static constexpr uint8_t PRIO_SRC = 0x3F;
// ICHP: bits 31 and 15 mark a found IRQ and FIQ; the source numbers sit in
// bits 16-21 and 0-5 and read 0x1F while nothing is found.
static constexpr uint32_t ICHP_NOTHING = 0x001F001F;
static constexpr uint32_t ICHP_VAL_IRQ = 0x80000000;
static constexpr uint32_t ICHP_VAL_FIQ = 0x00008000;
static constexpr uint32_t ICHP_IRQ_SRC = 0x003F0000;
static constexpr uint32_t ICHP_FIQ_SRC = 0x0000003F;

struct SocIc {
    ArmCpu* cpu;
    uint32_t ICMR[2];  // set bit: source enabled
    uint32_t ICLR[2];  // set bit: source goes to FIQ
    uint32_t ICPR[2];  // the lines as the units drive them
    uint8_t prio[NUM_IPR];  // bit 7 valid, bits 0-5 source number
    uint8_t iccr;
    bool wasIrq, wasFiq;
    bool gen2;
};

static uint32_t socIcPrvPendingIrq(const SocIc* ic, unsigned bank)
{
    return ic->ICPR[bank] & ic->ICMR[bank] & ~ic->ICLR[bank];
}

static uint32_t socIcPrvPendingFiq(const SocIc* ic, unsigned bank)
{
    return ic->ICPR[bank] & ic->ICMR[bank] & ic->ICLR[bank];
}

// Hands the CPU one raise and one lower per transition of each input.
static void socIcPrvRecalc(SocIc* ic)
{
    const bool fiq = socIcPrvPendingFiq(ic, 0) || socIcPrvPendingFiq(ic, 1);
    const bool irq = socIcPrvPendingIrq(ic, 0) || socIcPrvPendingIrq(ic, 1);
    if (fiq != ic->wasFiq)
        cpuIrq(ic->cpu, true, fiq);
    if (irq != ic->wasIrq)
        cpuIrq(ic->cpu, false, irq);
    ic->wasFiq = fiq;
    ic->wasIrq = irq;
}

// The first pending IRQ and the first pending FIQ in the order of the valid
// priority entries; sources that no entry names never show here.
static uint32_t socIcPrvHighestPrio(const SocIc* ic)
{
    uint32_t r = ICHP_NOTHING;
    for (uint8_t e : ic->prio) {
        if (!(e & PRIO_VALID))
            continue;
        const uint32_t src = e & PRIO_SRC;
        const unsigned bank = src >> 5;
        const uint32_t bit = 1u << (src & 31);
        if (!(r & ICHP_VAL_IRQ) && (socIcPrvPendingIrq(ic, bank) & bit))
            r = (r & ~ICHP_IRQ_SRC) | src << 16 | ICHP_VAL_IRQ;
        if (!(r & ICHP_VAL_FIQ) && (socIcPrvPendingFiq(ic, bank) & bit))
            r = (r & ~ICHP_FIQ_SRC) | src | ICHP_VAL_FIQ;
    }
    return r;
}

// Index of the priority entry at `off`, or -1.
static int socIcPrvIprIndex(uint32_t off)
{
    if (off >= reg::IPR0 && off < reg::IPR0 + 4 * NUM_IPR_LOW)
        return int((off - reg::IPR0) / 4);
    if (off >= reg::IPR32 && off < reg::IPR32 + 4 * (NUM_IPR - NUM_IPR_LOW))
        return int(NUM_IPR_LOW + (off - reg::IPR32) / 4);
    return -1;
}

static bool socIcPrvRegRead(const SocIc* ic, uint32_t off, uint32_t* v)
{
    switch (off) {
    case reg::ICIP: *v = socIcPrvPendingIrq(ic, 0); return true;
    case reg::ICMR: *v = ic->ICMR[0]; return true;
    case reg::ICLR: *v = ic->ICLR[0]; return true;
    case reg::ICFP: *v = socIcPrvPendingFiq(ic, 0); return true;
    case reg::ICPR: *v = ic->ICPR[0]; return true;
    case reg::ICCR: *v = ic->iccr; return true;
    case reg::ICHP: *v = socIcPrvHighestPrio(ic); return true;
    case reg::ICIP2: *v = socIcPrvPendingIrq(ic, 1); return true;
    case reg::ICMR2: *v = ic->ICMR[1]; return true;
    case reg::ICLR2: *v = ic->ICLR[1]; return true;
    case reg::ICFP2: *v = socIcPrvPendingFiq(ic, 1); return true;
    case reg::ICPR2: *v = ic->ICPR[1]; return true;
    }
    const int i = socIcPrvIprIndex(off);
    if (i < 0)
        return false;
    *v = (ic->prio[i] & PRIO_VALID ? IPR_VALID : 0) | (ic->prio[i] & PRIO_SRC);
    return true;
}

// Every accepted write, even to a read-only register, recomputes the lines.
static bool socIcPrvRegWrite(SocIc* ic, uint32_t off, uint32_t v)
{
    switch (off) {
    case reg::ICMR: ic->ICMR[0] = v; break;
    case reg::ICLR: ic->ICLR[0] = v; break;
    case reg::ICCR: ic->iccr = v & 1; break;
    case reg::ICMR2: ic->ICMR[1] = v; break;
    case reg::ICLR2: ic->ICLR[1] = v; break;
    case reg::ICIP:
    case reg::ICFP:
    case reg::ICPR:
    case reg::ICHP:
    case reg::ICIP2:
    case reg::ICFP2:
    case reg::ICPR2: break;
    default: {
        const int i = socIcPrvIprIndex(off);
        if (i < 0)
            return false;
        ic->prio[i] = (v & IPR_VALID ? PRIO_VALID : 0) | (v & PRIO_SRC);
    }
    }
    socIcPrvRecalc(ic);
    return true;
}

static bool socIcPrvGen2Only(uint32_t off)
{
    return off == reg::ICHP || (off >= reg::ICIP2 && off <= reg::ICPR2);
}

static bool socIcPrvMemAccessF(void* userData, uint32_t pa, uint_fast8_t size, bool write, void* buf)
{
    SocIc* ic = static_cast<SocIc*>(userData);
    if (size != 4)
        return unitBadAccess("socIcPrvMemAccessF", write, size, pa);
    const uint32_t off = (pa - PXA_IC_BASE) & ~3u;
    if (!ic->gen2 && socIcPrvGen2Only(off))
        return false;
    uint32_t v;
    if (write) {
        memcpy(&v, buf, 4);
        return socIcPrvRegWrite(ic, off, v);
    }
    if (!socIcPrvRegRead(ic, off, &v))
        return false;
    memcpy(buf, &v, 4);
    return true;
}

// Coprocessor 6 on the PXA27x: the controller's registers by CRn, so that
// interrupt code can reach them without a bus access.
static bool pxa270icPrvCoprocAccess(ArmCpu* cpu, void* userData, bool two, bool MRC, uint8_t op1, uint8_t Rx,
                                    uint8_t CRn, uint8_t CRm, uint8_t op2)
{
    static constexpr uint32_t kByCRn[] = {reg::ICIP,  reg::ICMR,  reg::ICLR,  reg::ICFP,  reg::ICPR, reg::ICHP,
                                          reg::ICIP2, reg::ICMR2, reg::ICLR2, reg::ICFP2, reg::ICPR2};
    SocIc* ic = static_cast<SocIc*>(userData);
    if (two || op1 || CRm || op2 || CRn >= std::size(kByCRn))
        return false;
    const uint32_t off = kByCRn[CRn];
    if (MRC) {
        uint32_t v;
        socIcPrvRegRead(ic, off, &v);
        cpuSetReg(cpu, Rx, v);
        return true;
    }
    if (off != reg::ICMR && off != reg::ICLR && off != reg::ICMR2 && off != reg::ICLR2)
        return false;
    return socIcPrvRegWrite(ic, off, cpuGetRegExternal(cpu, Rx));
}

SocIc* socIcInit(ArmCpu* cpu, ArmMem* physMem, uint_fast8_t socRev)
{
    SocIc* ic = unitAlloc<SocIc>("cannot alloc IC");
    ic->cpu = cpu;
    ic->gen2 = socRev == 2;
    unitRegionAdd(physMem, PXA_IC_BASE, PXA_IC_SIZE, socIcPrvMemAccessF, ic, "cannot add IC to MEM\n");
    if (ic->gen2) {
        const ArmCoprocessor cp6 = {pxa270icPrvCoprocAccess, nullptr, nullptr, nullptr, ic};
        cpuCoprocessorRegister(cpu, 6, &cp6);
    }
    return ic;
}

bool socIcReportActs(const SocIc* ic, uint_fast8_t intNum, bool raise)
{
    return intNum >= 64 || bool(ic->ICPR[intNum / 32] >> (intNum % 32) & 1) != raise;
}

void socIcInt(SocIc* ic, uint_fast8_t intNum, bool raise)
{
    if (intNum >= 64)
        emuStop("no interrupt source %u\n", (unsigned)intNum);
    uint32_t& word = ic->ICPR[intNum / 32];
    const uint32_t bit = 1u << (intNum % 32);
    const uint32_t old = word;
    word = raise ? (word | bit) : (word & ~bit);
    if (word != old)
        socIcPrvRecalc(ic);
}
