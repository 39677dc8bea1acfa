// PXA power and clock manager. It stores and reports what the guest sets:
// clock settings never change the emulation speed (time is counted in
// instructions) and the idle and sleep modes are never entered, so a guest
// asking for sleep carries on with its next instruction. The reset values say
// that the chip comes out of a hardware reset (RCSR), with the run-mode
// clocks of the boot ROM (CCCR) and a stable oscillator (OSCC).
#include "pxa_PwrClk.h"

#include "CPU.h"
#include "util.h"

#include <cstdio>
#include <cstring>

namespace clk {
constexpr uint32_t CCCR = 0x00;
constexpr uint32_t CKEN = 0x04;
constexpr uint32_t OSCC = 0x08;
}  // namespace clk

// Run mode from the boot clocks (CCCR), the clocks of every unit on but the
// few that start off (CKEN), oscillator on and stable (OSCC: OON and OOK).
static constexpr uint32_t CCCR_RESET = 0x122;
static constexpr uint32_t CKEN_RESET = 0x179EF;
static constexpr uint32_t OSCC_RESET = 3;

namespace pwr {
// Offsets 0x00-0x30, kept as plain storage: PMCR, PSSR, PSPR, PWER, PRER,
// PFER, PEDR, PCFR, PGSR0-PGSR3, RCSR.
constexpr uint32_t LAST = 0x30;
}  // namespace pwr

static constexpr unsigned NUM_PWR_REGS = pwr::LAST / 4 + 1;
static constexpr uint32_t kPwrRegsReset[NUM_PWR_REGS] = {
    0,     // PMCR
    0x20,  // PSSR
    0,     // PSPR
    3,     // PWER
    3,     // PRER
    3,     // PFER
    0,     // PEDR
    0,     // PCFR
    0, 0, 0, 0,  // PGSR0-PGSR3
    1,     // RCSR: hardware reset
};

// Coprocessor 14 registers (CRn) and their bits.
static constexpr uint8_t CP14_CCLKCFG = 6;
static constexpr uint8_t CP14_PWRMODE = 7;
static constexpr uint8_t CP14_REG10 = 10;
static constexpr uint32_t CCLKCFG_TURBO = 0x1;
static constexpr uint32_t CCLKCFG_FCS = 0x2;  // frequency change sequence
// Coprocessor 7 register the PXA boot code probes.
static constexpr uint8_t CP7_REG4 = 4;

struct PxaPwrClk {
    ArmCpu* cpu;
    uint32_t CCCR;
    uint32_t CKEN;
    uint32_t OSCR;  // oscillator configuration, read-only to the guest
    uint32_t pwrRegs[NUM_PWR_REGS];
    bool turbo;
};

// One 4-byte register of a block whose every register is plain storage or
// read-only: `reg` points at it, or is null for offsets that read 0.
static bool pxaPwrClkPrvStorageAccess(const char* accessF, uint32_t* reg, bool writable, uint32_t pa,
                                      uint_fast8_t size, bool write, void* buf)
{
    if (size != 4)
        return unitBadAccess(accessF, write, size, pa);
    if (write) {
        if (reg && writable)
            memcpy(reg, buf, 4);
    } else {
        const uint32_t v = reg ? *reg : 0;
        memcpy(buf, &v, 4);
    }
    return true;
}

static bool pxaPwrClkPrvClockMgrMemAccessF(void* userData, uint32_t pa, uint_fast8_t size, bool write, void* buf)
{
    PxaPwrClk* pc = static_cast<PxaPwrClk*>(userData);
    uint32_t* reg = nullptr;
    switch ((pa - PXA_CLOCK_MANAGER_BASE) & ~3u) {
    case clk::CCCR: reg = &pc->CCCR; break;
    case clk::CKEN: reg = &pc->CKEN; break;
    case clk::OSCC: reg = &pc->OSCR; break;
    }
    return pxaPwrClkPrvStorageAccess("pxaPwrClkPrvClockMgrMemAccessF", reg, reg != &pc->OSCR, pa, size, write, buf);
}

static bool pxaPwrClkPrvPowerMgrMemAccessF(void* userData, uint32_t pa, uint_fast8_t size, bool write, void* buf)
{
    PxaPwrClk* pc = static_cast<PxaPwrClk*>(userData);
    const uint32_t off = (pa - PXA_POWER_MANAGER_BASE) & ~3u;
    uint32_t* reg = off <= pwr::LAST ? &pc->pwrRegs[off / 4] : nullptr;
    return pxaPwrClkPrvStorageAccess("pxaPwrClkPrvPowerMgrMemAccessF", reg, true, pa, size, write, buf);
}

static bool pxaPwrClkPrvCoproc14regXferFunc(ArmCpu* cpu, void* userData, bool two, bool read, uint8_t op1, uint8_t Rx,
                                            uint8_t CRn, uint8_t CRm, uint8_t op2)
{
    PxaPwrClk* pc = static_cast<PxaPwrClk*>(userData);
    if (two || op1 || CRm)
        return false;
    const uint32_t val = read ? 0 : cpuGetRegExternal(cpu, Rx);
    switch (CRn) {
    case CP14_CCLKCFG:
        if (op2)
            return false;
        if (read) {
            cpuSetReg(cpu, Rx, 0);
            return true;
        }
        pc->turbo = val & CCLKCFG_TURBO;
        if (val & CCLKCFG_FCS)
            fprintf(stderr, "Set speed mode (CCCR + cp14 reg6) to 0x%08x 0x%08x\n", (unsigned)pc->CCCR, (unsigned)val);
        return true;
    case CP14_PWRMODE:
        // 0 is run and 1 idle, which an emulator that never waits runs through
        // alike; deeper modes are worth a note.
        if (read)
            cpuSetReg(cpu, Rx, pc->turbo);
        else if (!op2 && val > 1)
            fprintf(stderr, "Someone tried to set processor power mode (cp14 reg7) to 0x%08x\n", (unsigned)val);
        return true;
    case CP14_REG10:
        if (op2)
            return false;
        if (read)
            cpuSetReg(cpu, Rx, 0);
        return true;
    default: return false;
    }
}

static bool pxaPwrClkPrvCoproc7regXferFunc(ArmCpu* cpu, void*, bool two, bool read, uint8_t op1, uint8_t Rx,
                                           uint8_t CRn, uint8_t, uint8_t op2)
{
    if (two || !read || op1 || op2 || CRn != CP7_REG4)
        return false;
    cpuSetReg(cpu, Rx, 0);
    return true;
}

PxaPwrClk* pxaPwrClkInit(ArmCpu* cpu, ArmMem* physMem)
{
    PxaPwrClk* pc = unitAlloc<PxaPwrClk>("cannot alloc PWRCLKMGR");
    pc->cpu = cpu;
    pc->CCCR = CCCR_RESET;
    pc->CKEN = CKEN_RESET;
    pc->OSCR = OSCC_RESET;
    memcpy(pc->pwrRegs, kPwrRegsReset, sizeof pc->pwrRegs);

    const ArmCoprocessor cp14 = {pxaPwrClkPrvCoproc14regXferFunc, nullptr, nullptr, nullptr, pc};
    const ArmCoprocessor cp7 = {pxaPwrClkPrvCoproc7regXferFunc, nullptr, nullptr, nullptr, pc};
    cpuCoprocessorRegister(cpu, 14, &cp14);
    cpuCoprocessorRegister(cpu, 7, &cp7);

    unitRegionAdd(physMem, PXA_CLOCK_MANAGER_BASE, PXA_CLOCK_MANAGER_SIZE, pxaPwrClkPrvClockMgrMemAccessF, pc,
                  "cannot add CLKMGR to MEM\n");
    unitRegionAdd(physMem, PXA_POWER_MANAGER_BASE, PXA_POWER_MANAGER_SIZE, pxaPwrClkPrvPowerMgrMemAccessF, pc,
                  "cannot add PWRMGR to MEM\n");
    return pc;
}
