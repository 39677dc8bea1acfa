// OMAP 32 kHz timer. The 24-bit count runs down one step per tick while TSS
// is set and loads from the load value when TSS goes from 0 to 1 or on a
// control write with RL set (a load request, not kept). On expiry it reloads
// with ARL set, stops without, and pulses the interrupt while INT_EN is set.
// It comes out of reset stopped, with auto-reload and a full load value.
#include "omap_32kTMR.h"

#include "omap_Access.h"
#include "omap_IC.h"
#include "util.h"

namespace reg {
constexpr uint32_t TVR = 0x00;  // load value
constexpr uint32_t TCR = 0x04;  // count, read-only
constexpr uint32_t CR = 0x08;
}  // namespace reg

static constexpr uint8_t CR_TSS = 1u << 0;
static constexpr uint8_t CR_RL = 1u << 1;
static constexpr uint8_t CR_INT_EN = 1u << 2;
static constexpr uint8_t CR_ARL = 1u << 3;
static constexpr uint8_t CR_KEPT = CR_TSS | CR_INT_EN | CR_ARL;
static constexpr uint32_t COUNT_MASK = 0xFFFFFF;

struct Omap32kTmr {
    SocIc* ic;
    uint8_t cr;
    uint32_t counter;
    uint32_t reloadVal;
};

static void omap32kTmrPrvCrWrite(Omap32kTmr* tmr, uint8_t v)
{
    if ((v & CR_TSS) && !(tmr->cr & CR_TSS))
        tmr->counter = tmr->reloadVal;
    tmr->cr = v & CR_KEPT;
    if (v & CR_RL)
        tmr->counter = tmr->reloadVal;
}

static bool omap32kTmrPrvReg(Omap32kTmr* tmr, uint32_t off, bool write, uint32_t& v)
{
    switch (off) {
    case reg::TVR:
        // A 16-bit write sets the whole load value to the 16 bits.
        omapRegPlain(tmr->reloadVal, COUNT_MASK, write, v);
        return true;
    case reg::TCR:
        if (!write)
            v = tmr->counter;
        return !write;
    case reg::CR:
        if (write)
            omap32kTmrPrvCrWrite(tmr, uint8_t(v));
        else
            v = tmr->cr;
        return true;
    default: return false;
    }
}

static constexpr OmapRegBlock<Omap32kTmr> kBlock = {"omap32kTmrPrvMemAccessF", OMAP_ACCESS_2 | OMAP_ACCESS_4,
                                                    OMAP_32kTMR_SIZE - 1, omap32kTmrPrvReg};

Omap32kTmr* omap32kTmrInit(ArmMem* physMem, SocIc* ic)
{
    Omap32kTmr* tmr = unitAlloc<Omap32kTmr>("cannot alloc 32kTMR");
    tmr->ic = ic;
    tmr->cr = CR_ARL;
    tmr->counter = tmr->reloadVal = COUNT_MASK;
    unitRegionAdd(physMem, OMAP_32kTMR_BASE, OMAP_32kTMR_SIZE, omapRegBlockAccessF<Omap32kTmr, kBlock>, tmr,
                  "cannot add 32kTMR to MEM\n");
    return tmr;
}

void omap32kTmrPeriodic(Omap32kTmr* tmr)
{
    if (!(tmr->cr & CR_TSS))
        return;
    if (tmr->counter) {
        tmr->counter--;
        return;
    }
    if (tmr->cr & CR_ARL) {
        if (!tmr->reloadVal)
            emuStop("reload to zero?\n");
        tmr->counter = tmr->reloadVal;
    } else
        tmr->cr &= ~CR_TSS;
    if (tmr->cr & CR_INT_EN)
        omapIcPulse(tmr->ic, OMAP_I_TIMER32K);
}
