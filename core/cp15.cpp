// Coprocessor 15. Only the register transfers exist (MCR/MRC with op1 0); the
// CPU allows them in privileged modes only. Of the control register only M,
// S, R and V act; the cache, alignment and write-buffer enables are accepted
// and dropped (the instruction cache is always on, alignment is always
// checked), and bits 10 and 15, which would change the memory model, halt.
#include "cp15.h"

#include "CPU.h"
#include "util.h"

#include <cstdio>

// Control register (c1) bits.
enum : uint32_t {
    CR_M = 1u << 0,
    CR_ONE_BITS = 0x70,   // bits 6-4 read as one
    CR_ZERO_BITS = 0x80,  // bit 7 (big-endian) reads as zero
    CR_S = 1u << 8,
    CR_R = 1u << 9,
    CR_V = 1u << 13,
    CR_UNSUPPORTED = 0x84F0,
};

static constexpr uint32_t CP15_CONTROL_RESET = 0x4072;
static constexpr uint32_t HIGH_VECTORS = 0xFFFF0000;

// MMU enable/disable takes effect at the start of the second step after the
// MCR, as the pipeline of the real cores does.
static constexpr uint32_t MMU_SWITCH_DELAY = 2;

static void cp15PrvControlWrite(ArmCP15* cp15, uint32_t written)
{
    const uint32_t value = (written | CR_ONE_BITS) & ~CR_ZERO_BITS;
    const uint32_t changed = value ^ cp15->control;
    if (changed & CR_UNSUPPORTED)
        emuStop("cp15: unknown bits changed (0x%08lx) 0x%08x -> 0x%08x, halting\n",
                (unsigned long)(changed & CR_UNSUPPORTED), (unsigned)cp15->control, (unsigned)written);
    if (changed & CR_V) {
        cpuSetVectorAddr(cp15->cpu, (value & CR_V) ? HIGH_VECTORS : 0);
        cp15->control ^= CR_V;
    }
    if (changed & CR_R) {
        mmuSetR(cp15->mmu, value & CR_R);
        cp15->control ^= CR_R;
    }
    if (changed & CR_S) {
        mmuSetS(cp15->mmu, value & CR_S);
        cp15->control ^= CR_S;
    }
    if (changed & CR_M) {
        cp15->control ^= CR_M;
        cp15->mmuSwitchCy = MMU_SWITCH_DELAY;
        cpuMmuSwitchArmed(cp15->cpu);
    }
}

// c7: the instruction cache operations act; data cache, write buffer and
// branch target buffer operations are accepted and do nothing.
static bool cp15PrvCacheOp(ArmCP15* cp15, uint8_t CRm, uint8_t op2, uint32_t value)
{
    switch (CRm) {
    case 5:
    case 7:
        if (op2 == 0 || op2 == 2) {
            icacheInval(cp15->ic);
            return true;
        }
        if (op2 == 1) {
            icacheInvalAddr(cp15->ic, value);
            return true;
        }
        return CRm == 5 && op2 == 6;  // flush branch target buffer
    case 6: return op2 <= 2;
    case 10: return op2 <= 2 || op2 == 4;
    case 2: return op2 == 5;
    case 0: return op2 == 4;  // wait for interrupt: the CPU does not wait
    case 14: return op2 == 2;
    default: return false;
    }
}

// XScale c14: the debug and performance registers read as 0.
static bool cp15PrvXscaleC14(uint8_t CRm, uint8_t op2)
{
    return op2 == 0 && (CRm == 0 || CRm == 3 || CRm == 4 || CRm == 8 || CRm == 9);
}

// A plain storage register: a read returns it, a write keeps the bits of `mask`.
template <typename T>
static bool cp15PrvStore(bool read, uint32_t* v, T* reg, uint32_t mask = ~0u)
{
    if (read)
        *v = *reg;
    else
        *reg = T(*v & mask);
    return true;
}

// TI OMAP c15: configuration, interrupt range, thread ID, wait for interrupt.
static bool cp15PrvOmapC15(ArmCP15* cp15, bool read, uint8_t CRm, uint8_t op2, uint32_t* v)
{
    switch (CRm << 4 | op2) {
    case 0x10: return cp15PrvStore(read, v, &cp15->cfg, 0x87);
    case 0x20: return cp15PrvStore(read, v, &cp15->iMax);
    case 0x30: return cp15PrvStore(read, v, &cp15->iMin);
    case 0x40: return cp15PrvStore(read, v, &cp15->tid);
    case 0x80: *v = 0; return read;
    case 0x82: return !read;  // wait for interrupt: the CPU does not wait
    default: return false;
    }
}

// One register access; `*v` carries the written value in and the read value out.
static bool cp15PrvAccess(ArmCP15* cp15, bool read, uint8_t CRn, uint8_t CRm, uint8_t op2, uint32_t* v)
{
    const uint32_t w = *v;
    switch (CRn) {
    case 0:
        if (!read || CRm != 0 || op2 > 1)
            return false;
        *v = op2 ? cp15->cacheId : cp15->cpuid;
        return true;
    case 1:
        if (CRm == 1) {
            fputs("sony cr1 bug?\n", stderr);
            *v = 0;
            return true;
        }
        if (CRm != 0)
            return false;
        if (op2 == 0) {
            if (read)
                *v = cp15->control;
            else
                cp15PrvControlWrite(cp15, w);
            return true;
        }
        return op2 == 1 && cp15->xscale && cp15PrvStore(read, v, &cp15->ACP);
    case 2:
        if (read) {
            *v = cp15->ttb;
        } else {
            cp15->ttb = w;
            if (cp15->control & CR_M)
                mmuSetTTP(cp15->mmu, w);
        }
        return true;
    case 3:
        if (read)
            *v = mmuGetDomainCfg(cp15->mmu);
        else
            mmuSetDomainCfg(cp15->mmu, w);
        return true;
    case 5: return cp15PrvStore(read, v, &cp15->FSR);
    case 6: return cp15PrvStore(read, v, &cp15->FAR);
    case 7:
        *v = 0;
        return cp15PrvCacheOp(cp15, CRm, op2, w);
    case 8:
        mmuTlbFlush(cp15->mmu);
        *v = 0;
        return true;
    case 9:
        if (op2 != 0 || (CRm != 1 && CRm != 2))
            return false;
        if (CRm == 1)
            fprintf(stderr, "Attempt to lock 0x%08x+32 in icache\r\n", (unsigned)(read ? 0 : w));
        else
            fprintf(stderr, "Dcache now %s lock mode\r\n", !read && w ? "in" : "out of");
        *v = 0;
        return true;
    case 10:
        return !read && CRm == 0 && op2 <= 1;  // TLB lockdown: ignored
    case 13:
        if (read)
            *v = cpuGetPid(cp15->cpu);
        else
            cpuSetPid(cp15->cpu, w & 0xFE000000);
        return true;
    case 14:
        *v = 0;
        return cp15->xscale && cp15PrvXscaleC14(CRm, op2);
    case 15:
        if (cp15->xscale) {
            if (CRm != 1 || op2 != 0)
                return false;
            if (read)
                *v = cpuGetCPAR(cp15->cpu);
            else
                cpuSetCPAR(cp15->cpu, uint16_t(w & 0x3FFF));
            return true;
        }
        return cp15->omap && cp15PrvOmapC15(cp15, read, CRm, op2, v);
    default:
        return false;
    }
}

static bool cp15prvCoprocRegXferFunc(ArmCpu* cpu, void* userData, bool two, bool read, uint8_t op1, uint8_t Rx,
                                     uint8_t CRn, uint8_t CRm, uint8_t op2)
{
    ArmCP15* cp15 = static_cast<ArmCP15*>(userData);
    if (two || op1 != 0)
        return false;
    uint32_t v = read ? 0 : cpuGetRegExternal(cpu, Rx);
    if (!cp15PrvAccess(cp15, read, CRn, CRm, op2, &v))
        return false;
    if (read)
        cpuSetReg(cpu, Rx, v);
    return true;
}

ArmCP15* cp15Init(ArmCpu* cpu, ArmMmu* mmu, icache* ic, uint32_t cpuid, uint32_t cacheId, bool xscale, bool omap)
{
    ArmCP15* cp15 = unitAlloc<ArmCP15>("cannot alloc CP15");
    cp15->cpu = cpu;
    cp15->mmu = mmu;
    cp15->ic = ic;
    cp15->control = CP15_CONTROL_RESET;
    cp15->iMax = 0xFF;
    cp15->cpuid = cpuid;
    cp15->cacheId = cacheId;
    cp15->xscale = xscale;
    cp15->omap = omap;
    const ArmCoprocessor cp = {cp15prvCoprocRegXferFunc, nullptr, nullptr, nullptr, cp15};
    cpuCoprocessorRegister(cpu, 15, &cp);
    return cp15;
}

void cp15Cycle(ArmCP15* cp15)
{
    mmuSetTTP(cp15->mmu, (cp15->control & CR_M) ? cp15->ttb : MMU_DISABLED_TTP);
}

void cp15SetFaultStatus(ArmCP15* cp15, uint32_t addr, uint_fast8_t faultStatus)
{
    cp15->FAR = addr;
    cp15->FSR = faultStatus;
}
