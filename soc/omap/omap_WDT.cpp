// OMAP watchdog timer. The counter runs down through a prescaler of 2 << PTV
// ticks. In watchdog mode, where it starts from 0xFFFF at reset, its expiry
// stops the emulation as the reset it would cause; the guest leaves watchdog
// mode by writing 0xF5 and then 0xA0 to the mode register, and anything else
// after the 0xF5 stops the emulation too. In timer mode the counter runs
// while ST is set, loads from the load register when ST goes to 1 and pulses
// the interrupt on every expiry, reloading with AR or stopping without.
#include "omap_WDT.h"

#include "omap_Access.h"
#include "omap_IC.h"
#include "util.h"

namespace reg {
constexpr uint32_t CNTL_TIMER = 0x00;
constexpr uint32_t LOAD_TIM = 0x04;  // reads the count
constexpr uint32_t TIMER_MODE = 0x08;
}  // namespace reg

static constexpr uint16_t CNTL_ST = 1u << 7;
static constexpr uint16_t CNTL_AR = 1u << 8;
static constexpr unsigned CNTL_PTV_SHIFT = 9;
static constexpr uint16_t CNTL_PTV = 7u << CNTL_PTV_SHIFT;
static constexpr uint16_t MODE_WDT = 0x8000;
static constexpr uint8_t DISABLE_FIRST = 0xF5;
static constexpr uint8_t DISABLE_SECOND = 0xA0;
static constexpr uint16_t COUNT_FULL = 0xFFFF;

struct OmapWdt {
    SocIc* ic;
    uint16_t ctrl;
    uint16_t counter;
    uint16_t reloadVal;
    uint8_t prescaleCtr;
    bool wdtMode;
    bool hadDisableFirstHalf;
};

static void omapWdtPrvModeWrite(OmapWdt* wdt, uint16_t v)
{
    if (v & MODE_WDT) {
        wdt->ctrl |= CNTL_PTV;
        wdt->wdtMode = true;
        wdt->counter = wdt->reloadVal = COUNT_FULL;
    } else if (wdt->hadDisableFirstHalf) {
        if ((v & 0xFF) != DISABLE_SECOND)
            emuStop("improper WDT disablement\n");
        wdt->wdtMode = false;
        wdt->hadDisableFirstHalf = false;
    } else if ((v & 0xFF) == DISABLE_FIRST)
        wdt->hadDisableFirstHalf = true;
}

static bool omapWdtPrvReg(OmapWdt* wdt, uint32_t off, bool write, uint32_t& v)
{
    switch (off) {
    case reg::CNTL_TIMER:
        if (!write) {
            v = wdt->ctrl;
            return true;
        }
        // The watchdog always counts with the largest prescaler.
        if (wdt->wdtMode)
            v |= CNTL_PTV;
        if (!(wdt->ctrl & CNTL_ST) && (v & CNTL_ST))
            wdt->counter = wdt->reloadVal;
        wdt->ctrl = uint16_t(v);
        return true;
    case reg::LOAD_TIM:
        if (!write)
            v = wdt->counter;
        else if (wdt->wdtMode)
            wdt->counter = uint16_t(v);
        else
            wdt->reloadVal = uint16_t(v);
        return true;
    case reg::TIMER_MODE:
        if (write)
            omapWdtPrvModeWrite(wdt, uint16_t(v));
        else
            v = wdt->wdtMode ? MODE_WDT : 0;
        return true;
    default: return false;
    }
}

static constexpr OmapRegBlock<OmapWdt> kBlock = {"omapWdtPrvMemAccessF", OMAP_ACCESS_2, 0x0F, omapWdtPrvReg};

OmapWdt* omapWdtInit(ArmMem* physMem, SocIc* ic)
{
    OmapWdt* wdt = unitAlloc<OmapWdt>("cannot alloc WDT");
    wdt->ic = ic;
    wdt->ctrl = 0x0002;
    wdt->counter = wdt->reloadVal = COUNT_FULL;
    wdt->wdtMode = true;
    unitRegionAdd(physMem, OMAP_WDT_BASE, OMAP_WDT_SIZE, omapRegBlockAccessF<OmapWdt, kBlock>, wdt,
                  "cannot add WDT to MEM\n");
    return wdt;
}

void omapWdtPeriodic(OmapWdt* wdt)
{
    if (!wdt->wdtMode && !(wdt->ctrl & CNTL_ST))
        return;
    // Counted wide: the largest prescaler, 256, does not fit the count.
    const unsigned ticks = wdt->prescaleCtr + 1u;
    if (ticks < 2u << ((wdt->ctrl & CNTL_PTV) >> CNTL_PTV_SHIFT)) {
        wdt->prescaleCtr = uint8_t(ticks);
        return;
    }
    wdt->prescaleCtr = 0;
    if (wdt->counter) {
        wdt->counter--;
        return;
    }
    if (wdt->wdtMode)
        emuStop("WDT reset\n");
    if (wdt->ctrl & CNTL_AR)
        wdt->counter = wdt->reloadVal;
    else
        wdt->ctrl &= ~CNTL_ST;
    omapIcPulse(wdt->ic, OMAP_I_WDT);
}
