// OMAP interrupt controller, two levels of 32 sources. Each source has a
// level register (ILR): bit 0 routes it to FIQ, bit 1 makes it level-
// sensitive, bits 6:2 are its priority. A raised line sets its ITR bit; an
// edge-triggered source stays pending until the guest acknowledges it by
// reading SIR_IRQ or SIR_FIQ while it is the winner, or clears it through
// ITR, while a level-sensitive one follows its line. The winner of each
// contest is the unmasked pending source of the numerically highest priority,
// the lowest-numbered among equals.
//
// Level 2 hands its IRQ output to level-1 source 0 after every
// recalculation; its FIQ output is not wired anywhere. The new-agreement bits
// of CONTROL are not modelled: SIR always shows the current winner.
#include "omap_IC.h"

#include "CPU.h"
#include "omap_Access.h"
#include "util.h"

namespace reg {
constexpr uint32_t ITR = 0x00;
constexpr uint32_t MIR = 0x04;
constexpr uint32_t SIR_IRQ = 0x10;
constexpr uint32_t SIR_FIQ = 0x14;
constexpr uint32_t CONTROL = 0x18;
constexpr uint32_t ILR0 = 0x1C;  // ILR0-ILR31 up to 0x98
constexpr uint32_t ILR31 = 0x98;
constexpr uint32_t ISR = 0x9C;
}  // namespace reg

static constexpr uint8_t ILR_FIQ = 0x01;
static constexpr uint8_t ILR_LEVEL = 0x02;
static constexpr unsigned ILR_PRIO_SHIFT = 2;
static constexpr uint8_t ILR_MASK = 0x7F;
static constexpr uint32_t SIR_NONE = 0xF000000F;
static constexpr unsigned NUM_SOURCES = 32;
// Level-1 sources 0-15 are level-sensitive from reset, except the external
// FIQ and the McBSP2 pair.
static constexpr uint32_t LV1_EDGE_AT_RESET = 1u << 3 | 1u << 4 | 1u << 5;
static constexpr unsigned LV1_LEVEL_SOURCES_AT_RESET = 16;

struct OmapIc {
    uint32_t itr;
    uint32_t mir;
    uint8_t ilr[NUM_SOURCES];
    int8_t higestIrq, higestFiq;
    bool wasIrq, wasFiq;
};

struct SocIc {
    ArmCpu* cpu;
    SocWake wake;
    OmapIc level1, level2;
};

static bool omapIcPrvIsEdge(const OmapIc* lvl, unsigned src)
{
    return !(lvl->ilr[src] & ILR_LEVEL);
}

// A change here may make a unit's repeated report act (socIcReportActs):
// the units the run loop leaves out while idle get their next step.
static void omapIcPrvRecalc(SocIc* ic, OmapIc* lvl)
{
    socWakeUp(ic->wake);
    int bestPrio[2] = {-1, -1};  // [0] IRQ, [1] FIQ
    int8_t winner[2] = {-1, -1};
    // The pending unmasked sources in increasing order.
    for (uint32_t active = lvl->itr & ~lvl->mir; active; active &= active - 1) {
        const unsigned src = unsigned(__builtin_ctz(active));
        const unsigned contest = lvl->ilr[src] & ILR_FIQ;
        const int prio = lvl->ilr[src] >> ILR_PRIO_SHIFT;
        if (prio > bestPrio[contest]) {
            bestPrio[contest] = prio;
            winner[contest] = int8_t(src);
        }
    }
    lvl->higestIrq = winner[0];
    lvl->higestFiq = winner[1];
    const bool irq = winner[0] >= 0, fiq = winner[1] >= 0;
    if (lvl == &ic->level1) {
        // The CPU counts raises against lowers: report each change once.
        if (fiq != lvl->wasFiq)
            cpuIrq(ic->cpu, true, fiq);
        if (irq != lvl->wasIrq)
            cpuIrq(ic->cpu, false, irq);
    } else
        socIcInt(ic, OMAP_I_LEVEL_2, irq);
    lvl->wasFiq = fiq;
    lvl->wasIrq = irq;
}

// Reading SIR acknowledges an edge-triggered winner.
static uint32_t omapIcPrvSirRead(OmapIc* lvl, int8_t winner)
{
    if (winner < 0)
        return SIR_NONE;
    if (omapIcPrvIsEdge(lvl, unsigned(winner)))
        lvl->itr &= ~(1u << winner);
    return uint32_t(winner);
}

// Software interrupts: only edge-triggered sources can be set this way.
static void omapIcPrvIsrWrite(OmapIc* lvl, uint32_t v)
{
    for (unsigned src = 0; src < NUM_SOURCES; src++)
        if ((v >> src & 1) && omapIcPrvIsEdge(lvl, src))
            lvl->itr |= 1u << src;
}

static bool omapIcPrvRegRead(OmapIc* lvl, uint32_t off, uint32_t* v)
{
    switch (off) {
    case reg::ITR: *v = lvl->itr; return true;
    case reg::MIR: *v = lvl->mir; return true;
    case reg::SIR_IRQ: *v = omapIcPrvSirRead(lvl, lvl->higestIrq); return true;
    case reg::SIR_FIQ: *v = omapIcPrvSirRead(lvl, lvl->higestFiq); return true;
    case reg::CONTROL:
    case reg::ISR: *v = 0; return true;
    case reg::ILR0 ... reg::ILR31: *v = lvl->ilr[(off - reg::ILR0) / 4]; return true;
    default: return false;
    }
}

static bool omapIcPrvRegWrite(OmapIc* lvl, uint32_t off, uint32_t v)
{
    switch (off) {
    case reg::ITR: lvl->itr &= v; return true;
    case reg::MIR: lvl->mir = v; return true;
    case reg::CONTROL: return true;
    case reg::ILR0 ... reg::ILR31: lvl->ilr[(off - reg::ILR0) / 4] = v & ILR_MASK; return true;
    case reg::ISR: omapIcPrvIsrWrite(lvl, v); return true;
    default: return false;
    }
}

// Every served access, a read as much as a write, recalculates the level.
static bool omapIcPrvReg(SocIc* ic, OmapIc* lvl, uint32_t off, bool write, uint32_t& v)
{
    if (!(write ? omapIcPrvRegWrite(lvl, off, v) : omapIcPrvRegRead(lvl, off, &v)))
        return false;
    omapIcPrvRecalc(ic, lvl);
    return true;
}

static bool omapIcPrvLevel1Reg(SocIc* ic, uint32_t off, bool write, uint32_t& v)
{
    return omapIcPrvReg(ic, &ic->level1, off, write, v);
}

static bool omapIcPrvLevel2Reg(SocIc* ic, uint32_t off, bool write, uint32_t& v)
{
    return omapIcPrvReg(ic, &ic->level2, off, write, v);
}

// The register is chosen by the offset divided by 4.
static constexpr uint32_t IC_OFFSET = (OMAP_IC_SIZE - 1) & ~3u;
static constexpr OmapRegBlock<SocIc> kLevel1Block = {"socIcPrvMemAccessF", OMAP_ACCESS_4 | OMAP_ACCESS_ANY_ADDR,
                                                     IC_OFFSET, omapIcPrvLevel1Reg};
static constexpr OmapRegBlock<SocIc> kLevel2Block = {"socIcPrvMemAccessF", OMAP_ACCESS_4 | OMAP_ACCESS_ANY_ADDR,
                                                     IC_OFFSET, omapIcPrvLevel2Reg};

SocIc* socIcInit(ArmCpu* cpu, ArmMem* physMem, uint_fast8_t)
{
    SocIc* ic = unitAlloc<SocIc>("cannot alloc IC");
    ic->cpu = cpu;
    ic->level1.higestIrq = ic->level1.higestFiq = -1;
    ic->level2.higestIrq = ic->level2.higestFiq = -1;
    for (unsigned src = 0; src < LV1_LEVEL_SOURCES_AT_RESET; src++)
        if (!(LV1_EDGE_AT_RESET >> src & 1))
            ic->level1.ilr[src] = ILR_LEVEL;
    unitRegionAdd(physMem, OMAP_IC_LV1_BASE, OMAP_IC_SIZE, omapRegBlockAccessF<SocIc, kLevel1Block>, ic,
                  "cannot add IC.1 to MEM\n");
    unitRegionAdd(physMem, OMAP_IC_LV2_BASE, OMAP_IC_SIZE, omapRegBlockAccessF<SocIc, kLevel2Block>, ic,
                  "cannot add IC.2 to MEM\n");
    return ic;
}

void omapIcSetWake(SocIc* ic, SocWake wake)
{
    ic->wake = wake;
}

// What socIcInt below would do: set a clear ITR bit, clear a set one of a
// level-sensitive source, or, on level 2, hand its output on to level 1.
bool socIcReportActs(const SocIc* ic, uint_fast8_t intNum, bool raise)
{
    if (intNum > OMAP_LV2_MAX)
        return true;
    const OmapIc* lvl = intNum < OMAP_LV2_MIN ? &ic->level1 : &ic->level2;
    const unsigned src = intNum % NUM_SOURCES;
    const bool pending = lvl->itr >> src & 1;
    if (raise ? !pending : pending && !omapIcPrvIsEdge(lvl, src))
        return true;
    return lvl == &ic->level2 && socIcReportActs(ic, OMAP_I_LEVEL_2, lvl->wasIrq);
}

void socIcInt(SocIc* ic, uint_fast8_t intNum, bool raise)
{
    if (intNum > OMAP_LV2_MAX)
        emuStop("irq %u doesn't exist\n", (unsigned)intNum);
    OmapIc* lvl = intNum < OMAP_LV2_MIN ? &ic->level1 : &ic->level2;
    const unsigned src = intNum % NUM_SOURCES;
    const uint32_t itr = lvl->itr;
    if (raise)
        lvl->itr |= 1u << src;
    else if (!omapIcPrvIsEdge(lvl, src))
        lvl->itr &= ~(1u << src);
    // Units report their lines on every step whether they changed or not.
    // A report that leaves ITR as it was leaves the winners as they were:
    // every change of ITR, MIR or an ILR recalculates its level at once, so
    // the winners always are those of the registers as they are. Level 2
    // still hands its output on, since level 1 may have acknowledged
    // source 0 meanwhile.
    if (lvl->itr == itr) {
        if (lvl == &ic->level2)
            socIcInt(ic, OMAP_I_LEVEL_2, lvl->wasIrq);
        return;
    }
    omapIcPrvRecalc(ic, lvl);
}
