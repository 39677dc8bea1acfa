// OMAP MPU timer. The count runs down from the load value, one step per
// prescaler period of 2 << PTV ticks; a tick is every turn while the MPU
// clock control runs the timers at the CPU's rate (CKCTL bit 12), else every
// eighth turn. The count loads when ST goes from 0 to 1, and on expiry
// reloads with AR set or stops the timer without; either way the interrupt
// pulses. A stopped timer keeps its count, which stays readable.
#include "omap_TMR.h"

#include "omap_Access.h"
#include "omap_IC.h"
#include "omap_Misc.h"
#include "util.h"

#include <cstdio>

namespace reg {
constexpr uint32_t CNTL_TIMER = 0x00;
constexpr uint32_t LOAD_TIM = 0x04;  // write-only
constexpr uint32_t READ_TIM = 0x08;  // read-only
}  // namespace reg

static constexpr uint8_t CNTL_AR = 1u << 1;
static constexpr uint8_t CNTL_MASK = 0x7F;

static bool omapTmrPrvReg(OmapTmr* tmr, uint32_t off, bool write, uint32_t& v)
{
    switch (off) {
    case reg::CNTL_TIMER:
        if (!write) {
            v = tmr->ctrl;
            return true;
        }
        if (!(tmr->ctrl & OMAP_TMR_CNTL_ST) && (v & OMAP_TMR_CNTL_ST))
            tmr->counter = tmr->reloadVal;
        tmr->ctrl = v & CNTL_MASK;
        return true;
    case reg::LOAD_TIM:
        if (write)
            tmr->reloadVal = v;
        return write;
    case reg::READ_TIM:
        if (!write)
            v = tmr->counter;
        return !write;
    default: return false;
    }
}

// The register is chosen by address bits 3:2.
static constexpr OmapRegBlock<OmapTmr> kBlock = {"omapTmrPrvMemAccessF", OMAP_ACCESS_4 | OMAP_ACCESS_ANY_ADDR,
                                                 (OMAP_TMR_SIZE - 1) & ~3u, omapTmrPrvReg};

OmapTmr* omapTmrInit(ArmMem* physMem, SocIc* ic, OmapMisc* misc, uint32_t base, int8_t irqNo)
{
    char msg[48];
    snprintf(msg, sizeof msg, "cannot alloc TMR@0x%08x", (unsigned)base);
    OmapTmr* tmr = unitAlloc<OmapTmr>(msg);
    tmr->misc = misc;
    tmr->ic = ic;
    tmr->irqNo = irqNo;
    snprintf(msg, sizeof msg, "cannot add TMR@0x%08x to MEM\n", (unsigned)base);
    unitRegionAdd(physMem, base, OMAP_TMR_SIZE, omapRegBlockAccessF<OmapTmr, kBlock>, tmr, msg);
    return tmr;
}

void omapTmrCount(OmapTmr* tmr)
{
    tmr->prescaleCtr = 0;
    if (tmr->counter) {
        tmr->counter--;
        return;
    }
    if (tmr->ctrl & CNTL_AR)
        tmr->counter = tmr->reloadVal;
    else
        tmr->ctrl &= ~OMAP_TMR_CNTL_ST;
    if (tmr->irqNo >= 0)
        omapIcPulse(tmr->ic, uint8_t(tmr->irqNo));
}
