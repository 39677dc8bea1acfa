// S3C24xx watchdog. It comes out of reset running in reset mode, as the chip
// does, so a guest that never touches it is stopped after a long but fixed
// time. The counter steps once every (prescaler + 1) x 16, 32, 64 or 128
// watchdog steps; at 0 it either resets the device, which here ends the
// emulation, or raises its interrupt and starts again from WTDAT.
#include "s3c24xx_WDT.h"

#include "s3c24xx_IC.h"
#include "util.h"


namespace reg {
constexpr uint32_t WTCON = 0x00;
constexpr uint32_t WTDAT = 0x04;
constexpr uint32_t WTCNT = 0x08;
}  // namespace reg

static constexpr uint16_t WTCON_MASK = 0xFF3D;
static constexpr uint16_t WTCON_RESET_EN = 1u << 0;
static constexpr uint16_t WTCON_INT_EN = 1u << 2;
static constexpr unsigned WTCON_CLKSEL_SHIFT = 3;
static constexpr uint16_t WTCON_ENABLE = 1u << 5;
static constexpr unsigned WTCON_PRESCALER_SHIFT = 8;

struct S3C24xxWdt {
    SocIc* ic;
    uint16_t wtcon;
    uint16_t wtdat;
    uint16_t wtcnt;
    uint16_t prescalerLimit;    // watchdog steps per counter step
    uint16_t prescalerCounter;
    bool soc40;
};

static void s3c24xxWdtPrvRecalcPrescalerLimit(S3C24xxWdt* wdt)
{
    const unsigned prescaler = wdt->wtcon >> WTCON_PRESCALER_SHIFT;
    const unsigned clkSel = wdt->wtcon >> WTCON_CLKSEL_SHIFT & 3;
    wdt->prescalerLimit = uint16_t((prescaler + 1) << (4 + clkSel));
}

void s3c24xxWdtPeriodic(S3C24xxWdt* wdt)
{
    if (!(wdt->wtcon & WTCON_ENABLE))
        return;
    if (++wdt->prescalerCounter < wdt->prescalerLimit)
        return;
    wdt->prescalerCounter = 0;
    if (wdt->wtcnt) {
        wdt->wtcnt--;
        return;
    }
    if (wdt->wtcon & WTCON_RESET_EN)
        emuStop("WDT resets device\n");
    if (wdt->wtcon & WTCON_INT_EN)
        socIcInt(wdt->ic, wdt->soc40 ? S3C2440_I_WDT : S3C2410_I_WDT, true);
    wdt->wtcnt = wdt->wtdat;
}

static bool s3c24xxWdtPrvRegRead(const S3C24xxWdt* wdt, uint32_t off, uint32_t* v)
{
    switch (off) {
    case reg::WTCON: *v = wdt->wtcon; return true;
    case reg::WTDAT: *v = wdt->wtdat; return true;
    case reg::WTCNT: *v = wdt->wtcnt; return true;
    default: return false;
    }
}

static bool s3c24xxWdtPrvRegWrite(S3C24xxWdt* wdt, uint32_t off, uint32_t v)
{
    switch (off) {
    case reg::WTCON:
        wdt->wtcon = uint16_t(v & WTCON_MASK);
        s3c24xxWdtPrvRecalcPrescalerLimit(wdt);
        return true;
    case reg::WTDAT: wdt->wtdat = wdt->wtcnt = uint16_t(v); return true;
    case reg::WTCNT: wdt->wtcnt = uint16_t(v); return true;
    default: return false;
    }
}

static bool s3c24xxWdtPrvMemAccessF(void* userData, uint32_t pa, uint_fast8_t size, bool write, void* buf)
{
    return unitWordAccess("s3c24xxWdtPrvMemAccessF", static_cast<S3C24xxWdt*>(userData), S3C24XX_WDT_BASE, pa, size,
                          write, buf, s3c24xxWdtPrvRegRead, s3c24xxWdtPrvRegWrite);
}

S3C24xxWdt* s3c24xxWdtInit(ArmMem* physMem, SocIc* ic, uint_fast8_t socRev)
{
    S3C24xxWdt* wdt = unitAlloc<S3C24xxWdt>("cannot alloc WDT");
    wdt->ic = ic;
    wdt->wtcon = 0x8021;  // prescaler 0x80, enabled, divide by 16, reset mode
    wdt->wtdat = 0x8000;
    wdt->wtcnt = 0x8000;
    wdt->soc40 = socRev == 1;
    s3c24xxWdtPrvRecalcPrescalerLimit(wdt);
    unitRegionAdd(physMem, S3C24XX_WDT_BASE, S3C24XX_WDT_SIZE, s3c24xxWdtPrvMemAccessF, wdt,
                  "cannot add WDT to MEM\n");
    return wdt;
}
