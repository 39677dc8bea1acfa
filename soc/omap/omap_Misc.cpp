// The OMAP's clock, reset and configuration blocks. The ROM programs them
// while it boots and reads them back; they keep what is written under each
// register's write mask and act on three things only: a software reset
// request in RSTCT1 stops the emulation, CKCTL bit 12 sets the rate of the
// MPU timers, and DPLL1 reports itself locked at once.
#include "omap_Misc.h"

#include "omap_Access.h"
#include "omap_TMR.h"
#include "util.h"

namespace reg {
// MPU clock control
constexpr uint32_t CKCTL = 0x00;
constexpr uint32_t IDLECT1 = 0x04;
constexpr uint32_t IDLECT2 = 0x08;
constexpr uint32_t EWUPCT = 0x0C;
constexpr uint32_t RSTCT1 = 0x10;
constexpr uint32_t RSTCT2 = 0x14;
constexpr uint32_t SYSST = 0x18;
// DPLL1
constexpr uint32_t CTL_REG = 0x00;
// OMAP configuration
constexpr uint32_t FUNC_MUX_CTRL_0 = 0x00;  // entries 0-2 up to 0x08
constexpr uint32_t FUNC_MUX_CTRL_2 = 0x08;
constexpr uint32_t COMP_MODE_CTRL_0 = 0x0C;
constexpr uint32_t FUNC_MUX_CTRL_3 = 0x10;  // entries 3-13 up to 0x38
constexpr uint32_t FUNC_MUX_CTRL_D = 0x38;
constexpr uint32_t PULL_DWN_CTRL_0 = 0x40;  // entries 0-3 up to 0x4C
constexpr uint32_t PULL_DWN_CTRL_3 = 0x4C;
constexpr uint32_t GATE_INH_CTRL_0 = 0x50;
constexpr uint32_t VOLTAGE_CTRL_0 = 0x60;
constexpr uint32_t TEST_DBG_CTRL_0 = 0x70;
constexpr uint32_t MOD_CONF_CTRL_0 = 0x80;
// Traffic controller
constexpr uint32_t IMIF_PRIO = 0x00;  // the three priority registers read 0
constexpr uint32_t EMIFF_PRIO = 0x08;
constexpr uint32_t EMIFS_CONFIG_REG = 0x0C;
constexpr uint32_t EMIFS_CS0_CONFIG = 0x10;  // CS0-CS3 up to 0x1C
constexpr uint32_t EMIFS_CS3_CONFIG = 0x1C;
constexpr uint32_t EMIFF_SDRAM_CONFIG = 0x20;
constexpr uint32_t EMIFF_MRS = 0x24;
constexpr uint32_t TIMEOUT1 = 0x28;
constexpr uint32_t TIMEOUT2 = 0x2C;
constexpr uint32_t ENDIANISM = 0x34;
constexpr uint32_t EMIFF_SDRAM_CONFIG_2 = 0x3C;
constexpr uint32_t EMIFS_CFG_DYN_WAIT = 0x40;
// DSP clock manager
constexpr uint32_t DSP_CKCTL = 0x00;
constexpr uint32_t DSP_IDLECT1 = 0x04;
constexpr uint32_t DSP_IDLECT2 = 0x08;
constexpr uint32_t DSP_RSTCT2 = 0x14;
constexpr uint32_t DSP_SYSST = 0x18;
// MPUI
constexpr uint32_t MPUI_CTRL_REG = 0x00;
constexpr uint32_t DEBUG_ADDR = 0x04;  // 0x04-0x0C, read-only
constexpr uint32_t DEBUG_DATA = 0x0C;
constexpr uint32_t DEBUG_FLAG = 0x10;
constexpr uint32_t STATUS_REG = 0x14;
constexpr uint32_t DSP_BOOT_CONFIG = 0x18;
constexpr uint32_t DSP_API_CONFIG = 0x1C;
}  // namespace reg

// Either this bit or RSTCT1_ARM_RST is enough to count as a reset request, so a write of 0x0001,
// 0x0008 or 0x0009 stops the emulation.
static constexpr uint16_t RSTCT1_SW_RST = 1u << 3;
static constexpr uint16_t RSTCT1_ARM_RST = 1u << 0;
static constexpr uint16_t DPLL_LOCK = 1u << 0;
// With the reset value 0x08, a guest write of 0x00 leaves 0x08 in EMIFS_CONFIG_REG, and a write of
// 0x17 leaves 0x0F: the low three bits come from the guest, this one from the stored value.
static constexpr uint8_t EMIFS_CONFIG_KEPT = 0x08;
static constexpr uint32_t IDCODE = 0x1B47002F;


// The register handlers share one contract: `off` is the offset inside the block, a read leaves
// its result in `v`, a write takes its value from `v`, and the return value tells whether the
// access was accepted. An offset without a case is refused.
static bool omapMiscPrvMpuClkCtrlReg(OmapMisc* misc, uint32_t off, bool write, uint32_t& v)
{
    auto& r = misc->mpu;
    switch (off) {
    case reg::CKCTL:
        omapRegPlain(r.CKCTL, 0xFFFF, write, v);
        // The new CKCTL has to be stored before this loop, because omapMiscIsTimerAtCpuSpeed reads
        // the rate back from the register. Each timer holds its own copy of the rate, so a write
        // that skipped this step would leave the timers at the old one. omapTmrSetRate first
        // brings the timer up to date at the old rate, so turns already past are not counted at
        // the new one.
        if (write)
            for (unsigned n = 0; n < misc->numTimers; n++)
                omapTmrSetRate(misc->timers[n], omapMiscIsTimerAtCpuSpeed(misc));
        return true;
    case reg::IDLECT1: omapRegPlain(r.IDLECT1, 0xFFFF, write, v); return true;
    case reg::IDLECT2: omapRegPlain(r.IDLECT2, 0xFFFF, write, v); return true;
    case reg::EWUPCT: omapRegPlain(r.EWUPCT, 0xFFFF, write, v); return true;
    case reg::RSTCT1:
        omapRegPlain(r.RSTCT1, 0xFFFF, write, v);
        // The test looks at the value just written, and only on a write, so reading RSTCT1 back
        // with a reset bit still stored does not stop the emulation.
        if (write && (v & (RSTCT1_ARM_RST | RSTCT1_SW_RST)))
            emuStop("MPU has reset itself\n");
        return true;
    case reg::RSTCT2: omapRegPlain(r.RSTCT2, 0xFFFF, write, v); return true;
    case reg::SYSST: omapRegPlain(r.SYSST, 0xFFFF, write, v); return true;
    default: return false;
    }
}

// The PLL locks the moment it is programmed.
static bool omapMiscPrvDpllReg(OmapMisc* misc, uint32_t off, bool write, uint32_t& v)
{
    if (off != reg::CTL_REG)
        return false;
    omapRegPlain(misc->dpll.CTL_REG, 0xFFFF, write, v);
    // The write mask covers bit 0 as well, so a guest write can clear the lock bit; it is set
    // again here after the store. A write of 0x2000 therefore reads back as 0x2001.
    misc->dpll.CTL_REG |= DPLL_LOCK;
    return true;
}

static bool omapMiscPrvOmapCfgReg(OmapMisc* misc, uint32_t off, bool write, uint32_t& v)
{
    auto& r = misc->omapCfg;
    switch (off) {
    case reg::FUNC_MUX_CTRL_0 ... reg::FUNC_MUX_CTRL_2:
        // Offsets 0x00, 0x04 and 0x08 give entries 0, 1 and 2.
        omapRegPlain(r.FUNC_MUX_CTRL[off / 4], 0xFFFFFFFF, write, v);
        return true;
    case reg::COMP_MODE_CTRL_0: omapRegPlain(r.COMP_MODE_CTRL, 0xFFFFFFFF, write, v); return true;
    case reg::FUNC_MUX_CTRL_3 ... reg::FUNC_MUX_CTRL_D:
        // COMP_MODE_CTRL_0 at 0x0C sits in the middle of the multiplexing registers but has its
        // own field, so the index drops by one after it: 0x10 / 4 - 1 = 3 and 0x38 / 4 - 1 = 13,
        // the last of the 14 entries. Without the subtraction, offset 0x38 would index one past
        // the array.
        omapRegPlain(r.FUNC_MUX_CTRL[off / 4 - 1], 0xFFFFFFFF, write, v);
        return true;
    case reg::PULL_DWN_CTRL_0 ... reg::PULL_DWN_CTRL_3:
        // The index counts from the group's first register: (0x4C - 0x40) / 4 = 3, the last of the
        // four entries.
        omapRegPlain(r.PULL_DWN_CTRL[(off - reg::PULL_DWN_CTRL_0) / 4], 0xFFFFFFFF, write, v);
        return true;
    case reg::GATE_INH_CTRL_0: omapRegPlain(r.GATE_INH_CTRL, 0xFFFFFFFF, write, v); return true;
    case reg::VOLTAGE_CTRL_0: omapRegPlain(r.VOLTAGE_CTRL, 0xFFFFFFFF, write, v); return true;
    case reg::TEST_DBG_CTRL_0: omapRegPlain(r.TEST_DBG_CTRL, 0xFFFFFFFF, write, v); return true;
    case reg::MOD_CONF_CTRL_0: omapRegPlain(r.MOD_CONF_CTRL, 0xFFFFFFFF, write, v); return true;
    default: return false;
    }
}

static bool omapMiscPrvTrafficCtrlReg(OmapMisc* misc, uint32_t off, bool write, uint32_t& v)
{
    auto& r = misc->trafficCfg;
    switch (off) {
    case reg::IMIF_PRIO ... reg::EMIFF_PRIO:
        if (!write)
            v = 0;
        // A write to a priority register is accepted and dropped, so the guest may program it but
        // still reads 0.
        return true;
    case reg::EMIFS_CONFIG_REG:
        // Bit 3 (the boot-mode strap) cannot be written.
        if (write)
            r.EMIFS_CONFIG_REG = uint8_t((v & 0x07) | (r.EMIFS_CONFIG_REG & EMIFS_CONFIG_KEPT));
        else
            v = r.EMIFS_CONFIG_REG;
        return true;
    case reg::EMIFS_CS0_CONFIG ... reg::EMIFS_CS3_CONFIG:
        // The four chip selects share one write mask. The index runs from 0 at offset 0x10 to 3 at
        // 0x1C.
        omapRegPlain(r.EMIFS_CSx_CONFIG[(off - reg::EMIFS_CS0_CONFIG) / 4], 0x0037FFF7, write, v);
        return true;
    case reg::EMIFF_SDRAM_CONFIG: omapRegPlain(r.EMIFF_SDRAM_CONFIG, 0x0FFFFFFF, write, v); return true;
    case reg::EMIFF_MRS: omapRegPlain(r.EMIFF_MRS, 0x027F, write, v); return true;
    case reg::TIMEOUT1: omapRegPlain(r.TIMEOUT[0], 0x00FF00FF, write, v); return true;
    case reg::TIMEOUT2: omapRegPlain(r.TIMEOUT[1], 0x00FF00FF, write, v); return true;
    case reg::ENDIANISM: omapRegPlain(r.ENDIANISM, 0x03, write, v); return true;
    case reg::EMIFF_SDRAM_CONFIG_2: omapRegPlain(r.EMIFF_SDRAM_CONFIG_2, 0x03, write, v); return true;
    case reg::EMIFS_CFG_DYN_WAIT: omapRegPlain(r.EMIFS_CFG_DYN_WAIT, 0x0F, write, v); return true;
    default: return false;
    }
}

// Reads of the whole word only, and no message for anything else.
static bool omapMiscPrvIdcodeMemAccessF(void*, uint32_t, uint_fast8_t size, bool write, void* buf)
{
    // This region has no register block behind it, so the access function checks size and
    // direction itself. The address is not looked at, as the region is a single word.
    if (write || size != 4)
        return false;
    memcpy(buf, &IDCODE, 4);
    return true;
}

static bool omapMiscPrvDspClkmReg(OmapMisc* misc, uint32_t off, bool write, uint32_t& v)
{
    auto& r = misc->dspClkm;
    switch (off) {
    case reg::DSP_CKCTL: omapRegPlain(r.CKCTL, 0xFFFF, write, v); return true;
    // The two idle registers lie next to each other in one array but keep different bits, so each
    // needs its own case and mask.
    case reg::DSP_IDLECT1: omapRegPlain(r.IDLECT[0], 0x01E0, write, v); return true;
    case reg::DSP_IDLECT2: omapRegPlain(r.IDLECT[1], 0x0103, write, v); return true;
    case reg::DSP_RSTCT2: omapRegPlain(r.RSTCT2, 0x01, write, v); return true;
    case reg::DSP_SYSST: omapRegPlain(r.SYSST, 0x38FF, write, v); return true;
    default: return false;
    }
}

// The debug registers read as constants and refuse writes.
static bool omapMiscPrvMpuiReg(OmapMisc* misc, uint32_t off, bool write, uint32_t& v)
{
    auto& r = misc->mpui;
    switch (off) {
    case reg::MPUI_CTRL_REG: omapRegPlain(r.CTRL_REG, 0x007FFFFF, write, v); return true;
    // `v` gets the constant in either direction; the return value is what separates them,
    // accepting the read and refusing the write. DEBUG_FLAG and STATUS_REG work the same way and
    // have no field in OmapMisc.
    case reg::DEBUG_ADDR ... reg::DEBUG_DATA: v = 0x00FFFFFF; return !write;
    case reg::DEBUG_FLAG: v = 0x1FFF; return !write;
    case reg::STATUS_REG: v = 0x0FFF; return !write;
    case reg::DSP_BOOT_CONFIG: omapRegPlain(r.DSP_BOOT_CONFIG, 0x0F, write, v); return true;
    case reg::DSP_API_CONFIG: omapRegPlain(r.DSP_API_CONFIG, 0xFFFF, write, v); return true;
    default: return false;
    }
}

// The configuration block, the traffic controller and the DSP clock manager
// choose the register by the offset divided by 4.
static constexpr OmapRegBlock<OmapMisc> kMpuClkCtrlBlock = {
    "omapMiscPrvMpuClkCtrlMemAccessF", OMAP_ACCESS_2 | OMAP_ACCESS_4, OMAP_MPU_CLK_CTRL_SIZE - 1,
    omapMiscPrvMpuClkCtrlReg};
// The third member is the mask that reduces an address to a register offset. It relies on the
// block's size being a power of two and its base being a multiple of that size. Here it is 0xFF
// and keeps the low two bits, so an access at offset 0x02 matches no register.
static constexpr OmapRegBlock<OmapMisc> kDpllBlock = {"omapMiscPrvDpllMemAccessF", OMAP_ACCESS_2 | OMAP_ACCESS_4,
                                                      OMAP_DPLL_1_SIZE - 1, omapMiscPrvDpllReg};
// Clearing the low two bits of the mask gives 0xFC, so an access at offset 0x12 reaches the
// register at 0x10. ANY_ADDR goes with such a mask.
static constexpr OmapRegBlock<OmapMisc> kOmapCfgBlock = {"omapMiscPrvOmapCfgMemAccessF",
                                                         OMAP_ACCESS_4 | OMAP_ACCESS_ANY_ADDR,
                                                         (OMAP_OMAP_CFG_SIZE - 1) & ~3u, omapMiscPrvOmapCfgReg};
static constexpr OmapRegBlock<OmapMisc> kTrafficCtrlBlock = {
    "omapMiscPrvTrafficCtrlMemAccessF", OMAP_ACCESS_4 | OMAP_ACCESS_ANY_ADDR, (OMAP_TRAFFIC_CTRL_SIZE - 1) & ~3u,
    omapMiscPrvTrafficCtrlReg};
// The block spans 2048 bytes, so the mask is 0x7FC; offsets above DSP_SYSST are refused by the
// handler rather than wrapped onto the first registers.
static constexpr OmapRegBlock<OmapMisc> kDspClkmBlock = {"omapMiscPrvDspClkmMemAccessF",
                                                         OMAP_ACCESS_2 | OMAP_ACCESS_ANY_ADDR,
                                                         (OMAP_DSP_CLKM_SIZE - 1) & ~3u, omapMiscPrvDspClkmReg};
static constexpr OmapRegBlock<OmapMisc> kMpuiBlock = {"omapMiscPrvMpuiMemAccessF", OMAP_ACCESS_2 | OMAP_ACCESS_4,
                                                      OMAP_MPUI_SIZE - 1, omapMiscPrvMpuiReg};

// The blocks in the order they join the bus.
struct OmapMiscRegion {
    uint32_t base, size;
    ArmMemAccessF accessF;
    const char* failMsg;
};

// Each register block is a template argument, so one shared access function serves them all and
// the table needs no pointer to the block. DPLL1 begins exactly where the MPU clock control ends
// (0xFFFECE00 + 256 = 0xFFFECF00), so neither size can grow without checking its neighbours.
static constexpr OmapMiscRegion kRegions[] = {
    {OMAP_MPU_CLK_CTRL_BASE, OMAP_MPU_CLK_CTRL_SIZE, omapRegBlockAccessF<OmapMisc, kMpuClkCtrlBlock>,
     "cannot add MPU CLOCK CTRL to MEM\n"},
    {OMAP_DPLL_1_BASE, OMAP_DPLL_1_SIZE, omapRegBlockAccessF<OmapMisc, kDpllBlock>, "cannot add DPLL1 to MEM\n"},
    {OMAP_OMAP_CFG_BASE, OMAP_OMAP_CFG_SIZE, omapRegBlockAccessF<OmapMisc, kOmapCfgBlock>,
     "cannot add OMAP CFG to MEM\n"},
    {OMAP_TRAFFIC_CTRL_BASE, OMAP_TRAFFIC_CTRL_SIZE, omapRegBlockAccessF<OmapMisc, kTrafficCtrlBlock>,
     "cannot add TRAFFIC CTRL to MEM\n"},
    {OMAP_IDCODE_BASE, OMAP_IDCODE_SIZE, omapMiscPrvIdcodeMemAccessF, "cannot add IDCODE to MEM\n"},
    {OMAP_DSP_CLKM_BASE, OMAP_DSP_CLKM_SIZE, omapRegBlockAccessF<OmapMisc, kDspClkmBlock>,
     "cannot add DSK CLKM to MEM\n"},
    {OMAP_MPUI_BASE, OMAP_MPUI_SIZE, omapRegBlockAccessF<OmapMisc, kMpuiBlock>, "cannot add MPUI to MEM\n"},
};

// Called by omapTmrInit, so the OmapMisc must be created before the timers. The pointer is kept
// for later CKCTL writes, and the timer must therefore live as long as `misc`. Adding the same
// timer twice would use up two of the three slots.
void omapMiscAddTimer(OmapMisc* misc, OmapTmr* tmr)
{
    if (misc->numTimers == OMAP_NUM_MPU_TIMERS)
        emuStop("too many MPU timers\n");
    misc->timers[misc->numTimers++] = tmr;
}

// Only nonzero reset values are set here. The other registers, and `numTimers`, which
// omapMiscAddTimer uses as its next free index, count on the allocation starting out as zeros.
OmapMisc* omapMiscInit(ArmMem* physMem)
{
    OmapMisc* misc = unitAlloc<OmapMisc>("cannot alloc MISC stuff\n");
    // Bit 12 is set in 0x3000, so a timer created after this runs at the CPU's rate until the
    // guest clears the bit.
    misc->mpu.CKCTL = 0x3000;
    misc->mpu.IDLECT1 = 0x0400;
    misc->mpu.IDLECT2 = 0x0100;
    misc->mpu.EWUPCT = 0x003F;
    misc->mpu.SYSST = 0x0038;
    misc->dpll.CTL_REG = 0x2002;
    auto& tc = misc->trafficCfg;
    // Bit 3 cannot be changed by the guest, so this line decides its value for the whole run.
    tc.EMIFS_CONFIG_REG = 0x08;
    tc.EMIFS_CSx_CONFIG[0] = 0x0000FFFB;
    tc.EMIFS_CSx_CONFIG[1] = 0x0010FFFB;
    tc.EMIFS_CSx_CONFIG[2] = 0x0010FFFB;
    tc.EMIFS_CSx_CONFIG[3] = 0x0000FFFB;
    tc.EMIFF_SDRAM_CONFIG = 0x00618800;
    tc.EMIFF_MRS = 0x0037;
    tc.EMIFF_SDRAM_CONFIG_2 = 0x03;
    misc->mpui.CTRL_REG = 0x0003FF1F;
    misc->mpui.DSP_API_CONFIG = 0xFFFF;
    // The regions join the bus after the reset values are in place, and all receive the same
    // `misc`, from which each handler picks its own part.
    for (const OmapMiscRegion& r : kRegions)
        unitRegionAdd(physMem, r.base, r.size, r.accessF, misc, r.failMsg);
    return misc;
}
