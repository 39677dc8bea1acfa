// The CPU's state and its instruction step: banked registers and mode
// switches, exception entry, the two interrupt inputs, the road of every data
// access and the accessors the debugger and the coprocessors use. The ARM
// executor is in CPUarm.cpp; the Thumb step at the end of this file runs
// the ARM equivalents from the Thumb decode table (thumb.h).
#include "CPU.h"

#include "cp15.h"
#include "cpuPrv.h"
#include "icache.h"
#include "jit.h"
#include "thumb.h"
#include "util.h"

#include <cstdio>
#include <utility>

// Makes every entry of the direct-access cache and the fetch window stale;
// when the generation wraps, the entries are forgotten instead, so that none
// made under an old generation can come back.
static void cpuPrvDirectRaise(ArmCpu* cpu)
{
    cpu->fetchWin.len = 0;
    cpu->directKeyGen += uint64_t(1) << 32;
    if (!cpu->directKeyGen) {
        memset(cpu->direct, 0, sizeof(ArmCpu::direct));
        cpu->directKeyGen = uint64_t(1) << 32;
    }
}

// The bus has announced a change of its direct blocks (memDirectChanged).
static void cpuPrvBusChanged(void* data)
{
    cpuPrvDirectRaise(static_cast<ArmCpu*>(data));
}

static void cpuPrvFetchWindowDrop(void* data)
{
    static_cast<ArmCpu*>(data)->fetchWin.len = 0;
}

// Something the next step must look at: the fast step finds it through the
// window test alone (see cpuPrvFetchWindowSet).
static void cpuPrvStepCheck(ArmCpu* cpu, uint8_t reason)
{
    cpu->stepChecks |= reason;
    cpu->fetchWin.len = 0;
}

ArmCpu* cpuInit(uint32_t pc, ArmMem* mem, bool xscale, bool omap, int debugPort, uint32_t cpuid, uint32_t cacheId)
{
    ArmCpu* cpu = unitAlloc<ArmCpu>("cannot alloc CPU");
    // Reset: SVC mode, ARM state, both interrupts masked; everything else 0.
    cpu->regs[REG_NO_PC] = pc;
    cpu->M = ARM_SR_MODE_SVC;
    cpu->privileged = CPU_PRIVILEGED;
    cpu->I = true;
    cpu->F = true;
    cpu->mem = mem;
    cpu->directKeyGen = uint64_t(1) << 32;
    cpu->runLen = cpu->runLeft = 1;
    mem->directChanged = cpuPrvBusChanged;
    mem->directChangedData = cpu;
    // With a port the stub waits here until a debugger connects.
    cpu->debugStub = gdbStubInit(cpu, debugPort);
    if (cpu->debugStub->sock >= 0)
        cpuPrvStepCheck(cpu, CPU_CHECK_DEBUGGER);
    cpu->mmu = mmuInit(mem, xscale);
    cpu->ic = icacheInit(mem, cpu->mmu);
    cpu->ic->onChange = cpuPrvFetchWindowDrop;
    cpu->ic->onChangeData = cpu;
    cpu->cp15 = cp15Init(cpu, cpu->mmu, cpu->ic, cpuid, cacheId, xscale, omap);
#ifdef ORVEX_JIT
    cpu->jit = jitInit();
#endif
    for (ArmArmDecoded& slot : cpu->decoded)
        slot.handler = cpuPrvArmDecodeWord(0);
    for (unsigned slot = 0; slot < CPU_DECODED_ENTRIES; slot++)
        cpuPrvThumbDecodeSlot(cpu, slot, 0);
    return cpu;
}

static void cpuPrvRecalcInt(ArmCpu* cpu)
{
    if ((cpu->waitingFiqs && !cpu->F) || (cpu->waitingIrqs && !cpu->I))
        cpuPrvStepCheck(cpu, CPU_CHECK_INT);
    else
        cpu->stepChecks &= ~CPU_CHECK_INT;
}

void cpuPrvBadArmBranch()
{
    emuStop("Attempt to branch to non-word-aligned ARM address");
}

static ArmBankedRegs* cpuPrvModeToBankedRegsPtr(ArmCpu* cpu, uint_fast8_t mode)
{
    switch (mode) {
    case ARM_SR_MODE_USR:
    case ARM_SR_MODE_SYS: return &cpu->bank_usr;
    case ARM_SR_MODE_FIQ: return &cpu->bank_fiq;
    case ARM_SR_MODE_IRQ: return &cpu->bank_irq;
    case ARM_SR_MODE_SVC: return &cpu->bank_svc;
    case ARM_SR_MODE_ABT: return &cpu->bank_abt;
    case ARM_SR_MODE_UND: return &cpu->bank_und;
    default: emuStop("Invalid mode passed to cpuPrvModeToBankedRegsPtr()");
    }
}

void cpuPrvSwitchToMode(ArmCpu* cpu, uint_fast8_t newMode)
{
    if (newMode == cpu->M)
        return;
    // The fetch window was made with the old privilege.
    if ((cpu->M == ARM_SR_MODE_USR) != (newMode == ARM_SR_MODE_USR))
        cpu->fetchWin.len = 0;
    ArmBankedRegs* oldBank = cpuPrvModeToBankedRegsPtr(cpu, cpu->M);
    ArmBankedRegs* newBank = cpuPrvModeToBankedRegsPtr(cpu, newMode);
    // FIQ mode has its own r8 to r12; every other mode shares one set.
    if (cpu->M == ARM_SR_MODE_FIQ || newMode == ARM_SR_MODE_FIQ) {
        for (unsigned i = 0; i < 5; i++)
            std::swap(cpu->regs[8 + i], cpu->extra_regs[i]);
    }
    if (oldBank != newBank) {
        *oldBank = ArmBankedRegs{cpu->regs[REG_NO_SP], cpu->regs[REG_NO_LR], cpu->SPSR};
        cpu->regs[REG_NO_SP] = newBank->R13;
        cpu->regs[REG_NO_LR] = newBank->R14;
        cpu->SPSR = newBank->SPSR;
    }
    cpu->M = newMode;
    cpu->privileged = newMode != ARM_SR_MODE_USR ? CPU_PRIVILEGED : 0;
}

void cpuPrvSetPSRlo8(ArmCpu* cpu, uint_fast8_t val)
{
    cpuPrvSwitchToMode(cpu, val & ARM_SR_M);
    cpu->I = (val & ARM_SR_I) != 0;
    cpu->F = (val & ARM_SR_F) != 0;
    cpu->T = (val & ARM_SR_T) != 0;
    cpuPrvRecalcInt(cpu);
}

void cpuPrvException(ArmCpu* cpu, uint32_t vectorOffset, uint32_t lr, uint_fast8_t newLowBits)
{
    const uint32_t cpsr = cpuPrvMaterializeCPSR(cpu);
    cpuPrvSwitchToMode(cpu, newLowBits & ARM_SR_M);
    cpu->I = true;
    if (newLowBits & ARM_SR_F)
        cpu->F = true;
    cpuPrvRecalcInt(cpu);
    cpu->T = false;
    cpu->SPSR = cpsr;
    cpu->regs[REG_NO_LR] = lr;
    cpu->regs[REG_NO_PC] = cpu->vectorBase + vectorOffset;
}

void cpuPrvHandleMemErr(ArmCpu* cpu, uint32_t addr, uint_fast8_t, bool, bool instrFetch, uint_fast8_t fsr)
{
    cp15SetFaultStatus(cpu->cp15, cpuPrvFcse(cpu, addr), fsr);
    if (instrFetch)
        cpuPrvException(cpu, ARM_VECTOR_OFFT_P_ABT, cpu->curInstrPC + 4, ARM_SR_MODE_ABT | ARM_SR_I);
    else
        cpuPrvException(cpu, ARM_VECTOR_OFFT_D_ABT, cpu->curInstrPC + 8, ARM_SR_MODE_ABT | ARM_SR_I);
}

bool cpuPrvMemFault(ArmCpu* cpu, uint32_t vaddr, uint_fast8_t size, bool write, uint_fast8_t* fsrP, uint_fast8_t fsr,
                    uint_fast8_t memAccessFlags)
{
    if (fsrP)
        *fsrP = fsr;
    if (!(memAccessFlags & MEM_ACCCESS_FLAG_NOERROR)) {
        fprintf(stderr, "%c of %u bytes to 0x%08x failed!\n", write ? 'W' : 'R', (unsigned)size, (unsigned)vaddr);
        if (cpuPrvDebuggerAttached(cpu))
            gdbStubDebugBreakRequested(cpu->debugStub);
    }
    return false;
}

void cpuPrvDirectFill(ArmCpu* cpu, ArmCpuDirectKind kind, bool priviledged, uint32_t va, uint32_t pa)
{
    // The block offsets of va and pa agree: translations map aligned blocks.
    if (uint8_t* host = memDirectBlock(cpu->mem, pa, kind == CPU_DIRECT_WRITE))
        cpuPrvDirectEntry(cpu, kind, priviledged, va) = ArmCpuDirect{cpuPrvDirectKey(cpu, va), host};
}

bool cpuPrvMemSlow(ArmCpu* cpu, void* buf, uint32_t vaddr, uint_fast8_t size, bool write, bool priviledged,
                   uint_fast8_t* fsrP, uint_fast8_t memAccessFlags)
{
    const uint32_t mva = cpuPrvFcse(cpu, vaddr);
    const bool quiet = memAccessFlags & MEM_ACCCESS_FLAG_NOERROR;
    uint32_t pa;
    uint_fast8_t fsr = 0;
    if (!mmuTranslate(cpu->mmu, mva, priviledged, write, &pa, &fsr, nullptr, quiet))
        return cpuPrvMemFault(cpu, vaddr, size, write, fsrP, fsr, memAccessFlags);
    // No data entries with a debugger connected (see cpuPrvDirectEntry).
    if (size <= 8 && !quiet && !cpuPrvDebuggerAttached(cpu))
        cpuPrvDirectFill(cpu, write ? CPU_DIRECT_WRITE : CPU_DIRECT_READ, priviledged, vaddr, pa);
    return memAccess(cpu->mem, pa, size, (write ? MEM_ACCESS_TYPE_WRITE : MEM_ACCESS_TYPE_READ) | memAccessFlags,
                     buf);
}

bool cpuMemOpExternal(ArmCpu* cpu, void* buf, uint32_t vaddr, uint_fast8_t size, bool write)
{
    return cpuPrvMemOpEx(cpu, buf, vaddr, size, write, true, nullptr, MEM_ACCCESS_FLAG_NOERROR);
}

void cpuIrq(ArmCpu* cpu, bool fiq, bool raise)
{
    uint16_t& waiting = fiq ? cpu->waitingFiqs : cpu->waitingIrqs;
    if (raise)
        waiting++;
    else if (waiting)
        waiting--;
    else
        fputs(fiq ? "Cannot unraise FIQ when none raised" : "Cannot unraise IRQ when none raised", stderr);
    cpuPrvRecalcInt(cpu);
}

void cpuCoprocessorRegister(ArmCpu* cpu, uint8_t cpNum, const ArmCoprocessor* coproc)
{
    cpu->coproc[cpNum & 15] = *coproc;
}

uint32_t cpuGetRegExternal(ArmCpu* cpu, uint8_t reg)
{
    if (reg < REG_NO_PC)
        return cpu->regs[reg];
    switch (reg) {
    case REG_NO_PC: return cpu->curInstrPC + cpu->T;
    case ARM_REG_NUM_CPSR: return cpuPrvMaterializeCPSR(cpu);
    case ARM_REG_NUM_SPSR: return cpu->SPSR;
    default: return 0;
    }
}

void cpuSetReg(ArmCpu* cpu, uint8_t reg, uint32_t val)
{
    if (reg < REG_NO_PC)
        cpu->regs[reg] = val;
    else if (reg == REG_NO_PC)
        cpuPrvSetPC(cpu, val);
    else if (reg == ARM_REG_NUM_CPSR) {
        cpuPrvSetPSRlo8(cpu, uint8_t(val));
        cpuPrvSetPSRflags(cpu, val);
    }
}

void cpuSetVectorAddr(ArmCpu* cpu, uint32_t adr) { cpu->vectorBase = adr; }
uint16_t cpuGetCPAR(ArmCpu* cpu) { return cpu->CPAR; }
void cpuSetCPAR(ArmCpu* cpu, uint16_t cpar) { cpu->CPAR = cpar; }
uint32_t cpuGetPid(ArmCpu* cpu) { return cpu->pid; }
void cpuSetPid(ArmCpu* cpu, uint32_t pid)
{
    // The direct-access cache and the fetch window were made with the old
    // relocation.
    if (pid == cpu->pid)
        return;
    cpu->pid = pid;
    cpuPrvDirectRaise(cpu);
}

void cpuMmuSwitchArmed(ArmCpu* cpu)
{
    cpuPrvStepCheck(cpu, CPU_CHECK_MMU_SWITCH);
}

// Interrupts and the delayed MMU switch, taken at the start of a step.
static void cpuPrvStepPending(ArmCpu* cpu)
{
    if (cpu->waitingFiqs && !cpu->F)
        cpuPrvException(cpu, ARM_VECTOR_OFFT_FIQ, cpu->regs[REG_NO_PC] + 4,
                        ARM_SR_MODE_FIQ | ARM_SR_I | ARM_SR_F);
    else if (cpu->waitingIrqs && !cpu->I)
        cpuPrvException(cpu, ARM_VECTOR_OFFT_IRQ, cpu->regs[REG_NO_PC] + 4, ARM_SR_MODE_IRQ | ARM_SR_I);

    ArmCP15* cp15 = cpu->cp15;
    if (cp15->mmuSwitchCy && !--cp15->mmuSwitchCy) {
        cpu->stepChecks &= ~CPU_CHECK_MMU_SWITCH;
        cp15Cycle(cp15);
    }
}

// Sets curInstrPC and, in a checked step, gives a connected debugger its
// look at the PC; it may stop there and change registers, so the PC is read
// again afterwards.
template <bool CHECKED>
static inline uint32_t cpuPrvStepStart(ArmCpu* cpu, bool thumb)
{
    cpu->curInstrPC = cpu->regs[REG_NO_PC];
    if constexpr (CHECKED) {
        if (cpuPrvDebuggerAttached(cpu)) {
            gdbStubReportPc(cpu->debugStub, cpu->regs[REG_NO_PC], thumb);
            cpu->curInstrPC = cpu->regs[REG_NO_PC];
        }
    }
    return cpu->curInstrPC;
}

// The guest print hooks (CPUprintf.h) watch one PC each. They run in the
// full step only, just before the instruction executes; the fetch window
// never covers their PCs, so the fast path needs no test for them.
static bool cpuPrvPrintHookIn([[maybe_unused]] uint32_t pc, [[maybe_unused]] uint32_t len)
{
#ifdef SUPPORT_Z72_PRINTF
    if (Z72_PRINTF_PC - pc < len)
        return true;
#endif
#ifdef SUPPORT_AXIM_PRINTF
    if (AXIM_PRINTF_PC - pc < len)
        return true;
#endif
    return false;
}

// Thumb halfwords that run as ARM instructions see the ARM hook too.
static void cpuPrvPrintHooks([[maybe_unused]] ArmCpu* cpu, [[maybe_unused]] bool thumb,
                             [[maybe_unused]] uint16_t thumbInstr)
{
#ifdef SUPPORT_AXIM_PRINTF
    if (thumb && cpu->curInstrPC == AXIM_PRINTF_PC) [[unlikely]]
        cpuPrvAximSysPrintf(cpu);
#endif
#ifdef SUPPORT_Z72_PRINTF
    if (cpu->curInstrPC == Z72_PRINTF_PC && (!thumb || thumbOps[thumbInstr].kind <= ThumbKind::ArmPcRel))
        [[unlikely]] cpuPrvZ72sysPrintf(cpu);
#endif
}

// The fetch window, the fast path of instruction fetches (cpuCycle).
//
// It remembers one range of PCs whose fetches all read one piece of host
// memory: the instruction-cache line a fetch just hit, or the 1 KB block of
// the direct-access cache an uncached fetch just came from, the latter only
// while no cache line holds any address of the block (so the full fetch
// misses the cache everywhere in it). Reading the window is then exactly
// what the full fetch would read: a line's data, stale or not, or the live
// RAM or ROM array bytes, so code that any bus master or the debugger writes
// runs at the next fetch. It relies on this invariant: the window exists only
// while nothing has changed that decides where a fetch at its PCs reads from
// or whether it faults. Everything that could drops it (len 0): a change of
// any cache line (a fill, a line or whole invalidate: icache onChange), a
// change the bus announces (memDirectChanged: every TLB fill, flush and
// probe-order change, the MMU switch, domain, S and R, the ROM leaving or
// entering array mode), a new FCSE PID (cpuSetPid) and a mode switch
// between user and privileged modes (cpuPrvSwitchToMode). Nor does it exist
// while the step has something to look at first (stepChecks: every reason
// that is set drops it, and none is made while one is set), so that the
// fast step's window test stands for that test too. It is kept by PC,
// before the FCSE, which is exact because a window never spans the 32 MB
// limit, so the relocation adds one constant to all its PCs.
static void cpuPrvFetchWindowSet(ArmCpu* cpu, uint32_t pc, uint32_t va, uint32_t start, uint32_t len,
                                 const uint8_t* host, bool privileged)
{
    // A debugger may have switched modes after the step took its privilege.
    if (privileged != bool(cpu->privileged) || cpu->stepChecks)
        return;
    const uint32_t pcStart = start - (va - pc);
    if (cpuPrvPrintHookIn(pcStart, len))
        return;
    cpu->fetchWin = ArmCpuFetchWindow{pcStart, len, host};
}

// The window over the run of cache lines around the one that served `va`,
// within its 1 KB block.
static void cpuPrvFetchWindowLines(ArmCpu* cpu, uint32_t pc, uint32_t va, bool privileged)
{
    uint32_t start;
    const uint8_t* host;
    const uint32_t len = icacheServingRun(cpu->ic, va, privileged, MEM_DIRECT_BLOCK, &start, &host);
    cpuPrvFetchWindowSet(cpu, pc, va, start, len, host, privileged);
}

// The first two roads of a fetch (cpuPrvFetch), which read nothing but what
// serves it and change nothing but the window: a line of the instruction
// cache, then an uncached fetch from a block of the direct-access cache.
// The bytes in `buf`; false where neither serves the fetch.
static bool cpuPrvFetchServed(ArmCpu* cpu, uint32_t pc, uint_fast8_t sz, bool privileged, void* buf)
{
    const uint32_t mva = cpuPrvFcse(cpu, pc);
    const uint32_t va = mva & ~uint32_t(sz - 1);
    if (icacheHit(cpu->ic, va, sz, privileged, buf)) {
        cpuPrvFetchWindowLines(cpu, pc, mva, privileged);
        return true;
    }
    const ArmCpuDirect& d = cpuPrvDirectEntry(cpu, CPU_DIRECT_FETCH, privileged, pc);
    if (d.key != cpuPrvDirectKey(cpu, pc))
        return false;
    const uint32_t block = va & ~(MEM_DIRECT_BLOCK - 1);
    memcpy(buf, d.host + (va - block), sz);
    if (!icacheHoldsBlock(cpu->ic, block, MEM_DIRECT_BLOCK))
        cpuPrvFetchWindowSet(cpu, pc, mva, block, MEM_DIRECT_BLOCK, d.host, privileged);
    return true;
}

bool cpuPrvFetchWindowRefill(ArmCpu* cpu)
{
    uint32_t instr;
    const uint32_t pc = cpu->regs[REG_NO_PC];
    return !cpu->stepChecks && cpuPrvFetchServed(cpu, pc, cpu->T ? 2 : 4, cpu->privileged, &instr) &&
           pc - cpu->fetchWin.pc < cpu->fetchWin.len;
}

// Fetches `sz` instruction bytes at the PC: an instruction-cache line, else
// an uncached fetch from a block of the direct-access cache (see
// cpuPrvDirectEntry for its invariant; uncached fetches are plain bus reads), else
// the cache's full road, which fills that cache when the fetch came from the
// bus uncached. A fault takes the prefetch abort. The fetch unit ignores the
// PC's bits below the instruction size. What served the fetch becomes the
// fetch window.
static bool cpuPrvFetch(ArmCpu* cpu, uint32_t pc, uint_fast8_t sz, bool privileged, void* buf)
{
    if (cpuPrvFetchServed(cpu, pc, sz, privileged, buf))
        return true;
    const uint32_t mva = cpuPrvFcse(cpu, pc);
    const uint32_t va = mva & ~uint32_t(sz - 1);
    uint_fast8_t fsr = 0;
    IcacheUncached uncached{};
    if (icacheFetch(cpu->ic, va, sz, privileged, &fsr, buf, &uncached)) {
        if (uncached.valid)
            cpuPrvDirectFill(cpu, CPU_DIRECT_FETCH, privileged, pc, uncached.pa);
        else
            cpuPrvFetchWindowLines(cpu, pc, mva, privileged);
        return true;
    }
    cpuPrvHandleMemErr(cpu, pc, sz, false, true, fsr);
    return false;
}

// The full step, with the fetch's whole road; `CHECKED` when something is
// pending: interrupts and the delayed MMU switch first, then the debugger's
// look at the PC.
template <bool CHECKED>
[[gnu::noinline]] void cpuPrvStepFull(ArmCpu* cpu)
{
    if constexpr (CHECKED)
        cpuPrvStepPending(cpu);
    // State and privilege are this step's even if a debugger changes them.
    const uint32_t privileged = cpu->privileged;
    if (cpu->T) {
        const uint32_t pc = cpuPrvStepStart<CHECKED>(cpu, true);
        uint16_t instr;
        if (!cpuPrvFetch(cpu, pc, 2, privileged, &instr))
            return;
        cpu->regs[REG_NO_PC] = pc + 2;
        cpuPrvPrintHooks(cpu, true, instr);
        cpuPrvExecThumb(cpu, pc, instr, privileged);
    } else {
        const uint32_t pc = cpuPrvStepStart<CHECKED>(cpu, false);
        uint32_t instr;
        if (!cpuPrvFetch(cpu, pc, 4, privileged, &instr))
            return;
        cpu->regs[REG_NO_PC] = pc + 4;
        cpuPrvPrintHooks(cpu, false, 0);
        cpuPrvExecInstr(cpu, instr, false, privileged, false);
    }
}

void cpuCycle(ArmCpu* cpu)
{
    cpuPrvStepFast<false>(cpu);
}

uint32_t cpuRun(ArmCpu* cpu, uint32_t n)
{
    cpu->runLen = n;
    for (cpu->runLeft = n; cpu->runLeft; cpu->runLeft--) {
        // Where the fast step would run, a translated block may run instead
        // (jitRun), leaving runLeft as at its last step.
#ifdef ORVEX_JIT
        if (cpu->jit && jitRun(cpu->jit, cpu))
            continue;
#endif
        cpuPrvStepFast<false>(cpu);
    }
    const uint32_t ran = cpu->runLen;
    cpu->runLen = cpu->runLeft = 1;
    return ran;
}

void cpuRunCut(ArmCpu* cpu, uint32_t more)
{
    // runLeft counts the current step too.
    if (cpu->runLeft && cpu->runLeft - 1 > more) {
        cpu->runLen -= cpu->runLeft - 1 - more;
        cpu->runLeft = more + 1;
    }
}
