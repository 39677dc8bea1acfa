// PXA memory controller. The boot code programs SDRAM geometry, refresh and
// static-memory timing here; none of it changes how the emulated bus behaves,
// so the unit only holds the values with the reset state the guest expects.
// Offsets that the chip revision does not have are refused, so a guest that
// reaches for them stops at the bus instead of reading made-up values.
#include "pxa_MemCtrl.h"

#include "util.h"

#include <cstring>

namespace reg {
constexpr uint32_t MDCNFG = 0x00;
constexpr uint32_t MDREFR = 0x04;
constexpr uint32_t MSC0 = 0x08;  // MSC0-MSC2 up to 0x10
constexpr uint32_t MSC2 = 0x10;
constexpr uint32_t MECR = 0x14;
constexpr uint32_t SXCNFG = 0x1C;
constexpr uint32_t REG_0X20 = 0x20;  // PXA27x
constexpr uint32_t SXMRS = 0x24;     // PXA25x and PXA26x
constexpr uint32_t MCMEM0 = 0x28;
constexpr uint32_t MCMEM1 = 0x2C;
constexpr uint32_t MCATT0 = 0x30;
constexpr uint32_t MCATT1 = 0x34;
constexpr uint32_t MCIO0 = 0x38;
constexpr uint32_t MCIO1 = 0x3C;
constexpr uint32_t MDMRS = 0x40;
constexpr uint32_t BOOT_DEF = 0x44;
constexpr uint32_t ARB_CNTL = 0x48;  // PXA27x
constexpr uint32_t BSCNTR0 = 0x4C;   // PXA27x
constexpr uint32_t BSCNTR1 = 0x50;   // PXA27x
constexpr uint32_t LCDBSCNTR = 0x54;  // PXA27x
constexpr uint32_t MDMRSLP = 0x58;
constexpr uint32_t BSCNTR2 = 0x5C;  // PXA27x
constexpr uint32_t BSCNTR3 = 0x60;  // PXA27x
constexpr uint32_t SA1110 = 0x64;
}  // namespace reg

static constexpr uint32_t MDCNFG_RESET = 0x0B000B00;
static constexpr uint32_t MDREFR_RESET = 0x23CA4FFF;
static constexpr uint32_t MSC_RESET = 0x7FF07FF0;
static constexpr uint32_t SXCNFG_RESET = 0x40044004;
static constexpr uint32_t MDMRS_RESET = 0x00220022;
static constexpr uint32_t ARB_CNTL_RESET = 0x00800234;
static constexpr uint32_t BSCNTR_RESET = 0x55555555;
static constexpr uint8_t LCDBSCNTR_RESET = 5;
// The boot-configuration pins as every board straps them.
static constexpr uint32_t BOOT_DEF_VALUE = 9;

// Writable bits of the registers that keep fewer than 32.
static constexpr uint32_t ARB_CNTL_MASK = 0xFF800FFF;
static constexpr uint32_t LCDBSCNTR_MASK = 0xF;
static constexpr uint32_t SA1110_MASK = 0x313F;

struct PxaMemCtrlr {
    uint32_t mdcnfg, mdrefr, msc[3], mecr, sxcnfg, reg_0x20, sxmrs;
    uint32_t mcmem[2], mcatt[2], mcio[2];
    uint32_t mdmrs, arbCntrl, bscntr[4], mdmrslp;
    uint8_t lcdbscntr;
    uint16_t sa1110;
    bool g2;  // PXA27x
};

// The register an offset names on this revision, or null where the chip has
// none. BOOT_DEF, ARB_CNTL, LCDBSCNTR and SA1110 have no plain word behind
// them and are decoded by the caller.
static uint32_t* pxaMemCtrlrPrvReg(PxaMemCtrlr* mc, uint32_t off)
{
    const bool g2 = mc->g2;
    switch (off) {
    case reg::MDCNFG: return &mc->mdcnfg;
    case reg::MDREFR: return &mc->mdrefr;
    case reg::MSC0 ... reg::MSC2: return &mc->msc[(off - reg::MSC0) / 4];
    case reg::MECR: return &mc->mecr;
    case reg::SXCNFG: return &mc->sxcnfg;
    case reg::REG_0X20: return g2 ? &mc->reg_0x20 : nullptr;
    case reg::SXMRS: return g2 ? nullptr : &mc->sxmrs;
    case reg::MCMEM0: case reg::MCMEM1: return &mc->mcmem[(off - reg::MCMEM0) / 4];
    case reg::MCATT0: case reg::MCATT1: return &mc->mcatt[(off - reg::MCATT0) / 4];
    case reg::MCIO0: case reg::MCIO1: return &mc->mcio[(off - reg::MCIO0) / 4];
    case reg::MDMRS: return &mc->mdmrs;
    case reg::BSCNTR0: return g2 ? &mc->bscntr[0] : nullptr;
    case reg::BSCNTR1: return g2 ? &mc->bscntr[1] : nullptr;
    case reg::MDMRSLP: return &mc->mdmrslp;
    case reg::BSCNTR2: return g2 ? &mc->bscntr[2] : nullptr;
    case reg::BSCNTR3: return g2 ? &mc->bscntr[3] : nullptr;
    default: return nullptr;
    }
}

static bool pxaMemCtrlrPrvRead(PxaMemCtrlr* mc, uint32_t off, uint32_t* v)
{
    switch (off) {
    case reg::BOOT_DEF: *v = BOOT_DEF_VALUE; return true;
    case reg::ARB_CNTL: *v = mc->arbCntrl; return mc->g2;
    case reg::LCDBSCNTR: *v = mc->lcdbscntr; return mc->g2;
    case reg::SA1110: *v = mc->sa1110; return true;
    }
    const uint32_t* r = pxaMemCtrlrPrvReg(mc, off);
    if (!r)
        return false;
    *v = *r;
    return true;
}

static bool pxaMemCtrlrPrvWrite(PxaMemCtrlr* mc, uint32_t off, uint32_t v)
{
    switch (off) {
    case reg::BOOT_DEF: return false;
    case reg::ARB_CNTL: mc->arbCntrl = v & ARB_CNTL_MASK; return mc->g2;
    case reg::LCDBSCNTR: mc->lcdbscntr = uint8_t(v & LCDBSCNTR_MASK); return mc->g2;
    case reg::SA1110: mc->sa1110 = uint16_t(v & SA1110_MASK); return true;
    }
    uint32_t* r = pxaMemCtrlrPrvReg(mc, off);
    if (!r)
        return false;
    *r = v;
    return true;
}

static bool pxaMemCtrlrPrvClockMgrMemAccessF(void* userData, uint32_t pa, uint_fast8_t size, bool write, void* buf)
{
    PxaMemCtrlr* mc = static_cast<PxaMemCtrlr*>(userData);
    if (size != 4)
        return unitBadAccess("pxaMemCtrlrPrvClockMgrMemAccessF", write, size, pa);
    const uint32_t off = (pa - PXA_MEM_CONTROLLER_BASE) & ~3u;
    uint32_t v;
    if (write) {
        memcpy(&v, buf, 4);
        return pxaMemCtrlrPrvWrite(mc, off, v);
    }
    if (!pxaMemCtrlrPrvRead(mc, off, &v))
        return false;
    memcpy(buf, &v, 4);
    return true;
}

PxaMemCtrlr* pxaMemCtrlrInit(ArmMem* physMem, uint_fast8_t socRev)
{
    PxaMemCtrlr* mc = unitAlloc<PxaMemCtrlr>("cannot alloc MEMC");
    mc->g2 = socRev == 2;
    mc->mdcnfg = MDCNFG_RESET;
    mc->mdrefr = MDREFR_RESET;
    for (uint32_t& msc : mc->msc)
        msc = MSC_RESET;
    mc->sxcnfg = SXCNFG_RESET;
    mc->mdmrs = MDMRS_RESET;
    mc->arbCntrl = ARB_CNTL_RESET;
    for (uint32_t& bscntr : mc->bscntr)
        bscntr = BSCNTR_RESET;
    mc->lcdbscntr = LCDBSCNTR_RESET;
    unitRegionAdd(physMem, PXA_MEM_CONTROLLER_BASE, PXA_MEM_CONTROLLER_SIZE, pxaMemCtrlrPrvClockMgrMemAccessF, mc,
                  "cannot add MEMC to MEM\n");
    return mc;
}
