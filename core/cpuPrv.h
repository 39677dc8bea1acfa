// Inside the CPU: the helpers its step, ARM executor and Thumb executor share.
// Only core/CPU*.cpp include this; everything else uses CPU.h.
#pragma once

#include "CPU.h"
#include "MMU.h"
#include "gdbstub.h"
#include "thumb.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>

#if defined(SUPPORT_Z72_PRINTF) || defined(SUPPORT_AXIM_PRINTF)
#include "CPUprintf.h"
#endif

#define REG_NO_SP 13
#define REG_NO_LR 14
#define REG_NO_PC 15

// The FCSE relocates virtual addresses below 32 MB by the process ID.
#define CPU_FCSE_LIMIT 0x02000000UL

inline bool cpuPrvDebuggerAttached(const ArmCpu* cpu) { return cpu->stepChecks & CPU_CHECK_DEBUGGER; }

inline uint32_t cpuPrvFcse(const ArmCpu* cpu, uint32_t va) { return va < CPU_FCSE_LIMIT ? va | cpu->pid : va; }

inline uint32_t cpuPrvMaterializeCPSR(const ArmCpu* cpu)
{
    return uint32_t(cpu->N) << 31 | uint32_t(cpu->Z) << 30 | uint32_t(cpu->C) << 29 | uint32_t(cpu->V) << 28 |
           uint32_t(cpu->Q) << 27 | uint32_t(cpu->I) << 7 | uint32_t(cpu->F) << 6 | uint32_t(cpu->T) << 5 | cpu->M;
}

// N, Z, C, V, Q from bits 31 to 27 of a status word.
inline void cpuPrvSetPSRflags(ArmCpu* cpu, uint32_t val)
{
    cpu->N = val >> 31;
    cpu->Z = (val >> 30) & 1;
    cpu->C = (val >> 29) & 1;
    cpu->V = (val >> 28) & 1;
    cpu->Q = (val >> 27) & 1;
}

void cpuPrvSwitchToMode(ArmCpu* cpu, uint_fast8_t newMode);
// The control byte of a status word: mode switch, then I, F and T.
void cpuPrvSetPSRlo8(ArmCpu* cpu, uint_fast8_t val);

// Reading a register as an instruction operand: r15 is the instruction's
// address + 8 in ARM state and + 4 in Thumb state, where the PC-relative
// forms (`specialPC`) also see it rounded down to a word.
// `next` is regs[15] while the instruction executes.
constexpr uint32_t cpuPrvPcOperand(uint32_t next, bool wasT, bool specialPC)
{
    if (!wasT)
        return next + 4;
    const uint32_t pc = next + 2;
    return specialPC ? pc & ~3u : pc;
}

inline uint32_t cpuPrvGetReg(const ArmCpu* cpu, unsigned reg, bool wasT, bool specialPC)
{
    if (reg != REG_NO_PC)
        return cpu->regs[reg];
    return cpuPrvPcOperand(cpu->regs[REG_NO_PC], wasT, specialPC);
}

[[noreturn]] void cpuPrvBadArmBranch();

// Every write of r15 interworks: bit 0 selects Thumb state. An ARM target
// with bit 1 set cannot be fetched from and stops the emulation.
inline void cpuPrvSetPC(ArmCpu* cpu, uint32_t val)
{
    cpu->T = val & 1;
    if ((val & 3) == 2)
        cpuPrvBadArmBranch();
    cpu->regs[REG_NO_PC] = val & ~1u;
}

inline void cpuPrvSetReg(ArmCpu* cpu, unsigned reg, uint32_t val)
{
    if (reg == REG_NO_PC)
        cpuPrvSetPC(cpu, val);
    else
        cpu->regs[reg] = val;
}

// Exception entry: the CPSR is saved into the new mode's SPSR; `newLowBits`
// carries the new mode and the masks to set (I always, F only for FIQ).
void cpuPrvException(ArmCpu* cpu, uint32_t vectorOffset, uint32_t lr, uint_fast8_t newLowBits);

// Records a fault in CP15 and takes the data abort (or, for an instruction
// fetch, the prefetch abort).
void cpuPrvHandleMemErr(ArmCpu* cpu, uint32_t addr, uint_fast8_t sz, bool write, bool instrFetch, uint_fast8_t fsr);

// The slow end of a failed data access: status, failure line, debug break.
bool cpuPrvMemFault(ArmCpu* cpu, uint32_t vaddr, uint_fast8_t size, bool write, uint_fast8_t* fsrP,
                    uint_fast8_t fsr, uint_fast8_t memAccessFlags);

// The fast path of guest memory accesses, for data here and for
// instruction fetches in cpuPrvFetch: the direct-access cache.
//
// An entry remembers that accesses of one kind (read, write, uncached fetch)
// and privilege to a 1 KB block of virtual addresses (as the program issues
// them, before the FCSE) last translated without a fault to a block that the
// bus serves straight from host memory (RAM, the ROM in array mode). Reusing
// it is exact, without asking the MMU or the bus again, because of this
// invariant: the entry is valid only while the CPU's direct generation
// (`directKeyGen`) is the one it was made under, and that generation is
// raised by everything that could change the outcome: a new FCSE PID
// (cpuSetPid) and every change the bus announces (its directChanged call),
// which comes with every TLB fill, flush and change of probe order,
// the domain, S and R settings, turning the MMU on or off (a flush), and the
// ROM leaving or entering array mode (MMU.cpp, ROM.cpp). A translation covers
// whole aligned blocks of 1 KB or more, and the FCSE adds a multiple of
// 32 MB, so one translated address stands for its whole block; the bus hands
// out a block only when it lies wholly inside one region (memDirectBlock).
// Data entries are never made while a debugger is connected (its
// watchpoints see every access; it connects in cpuInit, before any access),
// so a hit needs no test for it. Accesses with the debugger's no-error flag,
// of more than 8 bytes, misaligned ones and anything that faults always take
// the full road (cpuPrvMemSlow), which also fills entries.
// `half` is 0 for user accesses, CPU_DIRECT_ENTRIES for privileged ones.
inline ArmCpuDirect& cpuPrvDirectEntryIn(ArmCpu* cpu, ArmCpuDirectKind kind, uint32_t half, uint32_t va)
{
    return cpu->direct[kind][half | ((va / MEM_DIRECT_BLOCK) & (CPU_DIRECT_ENTRIES - 1))];
}

inline ArmCpuDirect& cpuPrvDirectEntry(ArmCpu* cpu, ArmCpuDirectKind kind, bool priviledged, uint32_t va)
{
    return cpuPrvDirectEntryIn(cpu, kind, priviledged ? CPU_DIRECT_ENTRIES : 0, va);
}

inline uint64_t cpuPrvDirectKey(const ArmCpu* cpu, uint32_t va)
{
    return cpu->directKeyGen | (va & ~(MEM_DIRECT_BLOCK - 1));
}

// Whether `d` serves an access of `size` (1, 2, 4 or 8) bytes at `vaddr`:
// a misaligned address keeps low bits that make the key differ from every
// entry's (they hold block addresses), so it takes the full road and faults
// there.
[[gnu::always_inline]] inline bool cpuPrvDirectServes(const ArmCpu* cpu, const ArmCpuDirect& d, uint32_t vaddr,
                                                      uint_fast8_t size)
{
    return d.key == (cpu->directKeyGen | (vaddr & (~(MEM_DIRECT_BLOCK - 1) | (size - 1u))));
}

// The direct-access cache's hit alone: the host address that serves the
// access, or null where it must take the full road of cpuPrvMemOpEx.
[[gnu::always_inline]] inline uint8_t* cpuPrvDirectHit(ArmCpu* cpu, uint32_t vaddr, uint_fast8_t size, bool write,
                                                      uint32_t half)
{
    const ArmCpuDirect& d = cpuPrvDirectEntryIn(cpu, write ? CPU_DIRECT_WRITE : CPU_DIRECT_READ, half, vaddr);
    return cpuPrvDirectServes(cpu, d, vaddr, size) ? d.host + (vaddr & (MEM_DIRECT_BLOCK - 1)) : nullptr;
}

// Fixed-size moves for the sizes of the fast path.
[[gnu::always_inline]] inline void cpuPrvDirectCopy(uint8_t* host, void* buf, uint_fast8_t size, bool write)
{
    switch (size) {
    case 1: write ? memcpy(host, buf, 1) : memcpy(buf, host, 1); break;
    case 2: write ? memcpy(host, buf, 2) : memcpy(buf, host, 2); break;
    case 4: write ? memcpy(host, buf, 4) : memcpy(buf, host, 4); break;
    case 8: write ? memcpy(host, buf, 8) : memcpy(buf, host, 8); break;
    }
}

// The access served from the direct-access cache, or false, having done
// nothing, where it must take the full road.
[[gnu::always_inline]] inline bool cpuPrvDirectTry(ArmCpu* cpu, void* buf, uint32_t vaddr, uint_fast8_t size,
                                                   bool write, uint32_t half)
{
    const ArmCpuDirect& d = cpuPrvDirectEntryIn(cpu, write ? CPU_DIRECT_WRITE : CPU_DIRECT_READ, half, vaddr);
    if (!cpuPrvDirectServes(cpu, d, vaddr, size))
        return false;
    cpuPrvDirectCopy(d.host + (vaddr & (MEM_DIRECT_BLOCK - 1)), buf, size, write);
    return true;
}

// After a successful translation of `va` (before the FCSE) to `pa`:
// remembers the block when the bus serves it directly.
void cpuPrvDirectFill(ArmCpu* cpu, ArmCpuDirectKind kind, bool priviledged, uint32_t va, uint32_t pa);

// The full road of a data access after the alignment test: translation, the
// bus, and the direct-access cache's fill.
bool cpuPrvMemSlow(ArmCpu* cpu, void* buf, uint32_t vaddr, uint_fast8_t size, bool write, bool priviledged,
                   uint_fast8_t* fsrP, uint_fast8_t memAccessFlags);

// One data access by virtual address: watchpoints, strict alignment, FCSE,
// translation, bus. False on an alignment or MMU fault (status in *fsrP).
[[gnu::always_inline]] inline bool cpuPrvMemOpEx(ArmCpu* cpu, void* buf, uint32_t vaddr, uint_fast8_t size,
                                                bool write, bool priviledged, uint_fast8_t* fsrP,
                                                uint_fast8_t memAccessFlags)
{
    // A hit is aligned and made without a debugger, so nothing below it
    // would have reported or faulted; sizes that are not a power of two
    // never get here.
    if (size <= 8 && !((size - 1u) & size) && !(memAccessFlags & MEM_ACCCESS_FLAG_NOERROR)) {
        if (cpuPrvDirectTry(cpu, buf, vaddr, size, write, priviledged ? CPU_DIRECT_ENTRIES : 0)) [[likely]]
            return true;
    }
    if (cpuPrvDebuggerAttached(cpu))
        gdbStubReportMemAccess(cpu->debugStub, vaddr, size, write);
    // No access is ever unaligned, whatever the control register's A bit
    // says; sizes that are not a power of two fail the same test.
    if ((size - 1u) & (vaddr | size))
        return cpuPrvMemFault(cpu, vaddr, size, write, fsrP, 1, memAccessFlags);
    return cpuPrvMemSlow(cpu, buf, vaddr, size, write, priviledged, fsrP, memAccessFlags);
}

[[gnu::always_inline]] inline bool cpuPrvMemOp(ArmCpu* cpu, void* buf, uint32_t vaddr, uint_fast8_t size, bool write,
                                              bool priviledged, uint_fast8_t* fsrP)
{
    return cpuPrvMemOpEx(cpu, buf, vaddr, size, write, priviledged, fsrP, 0);
}

// How the current instruction executes: re-encoded from Thumb (r15 reads as
// the Thumb address + 4, return addresses are + 2), in a privileged step,
// and whether r15 reads rounded down to a word (the Thumb PC-relative forms).
// Packed in one word so that it travels in a register.
// The privileged bit is CPU_PRIVILEGED, the index of the privileged half of
// the direct-access cache, so that a transfer picks its half with one AND
// and the step takes it from ArmCpu::privileged as it is.
struct ArmStep {
    uint32_t bits;
    static constexpr uint32_t PRIVILEGED = CPU_PRIVILEGED;
    static_assert((PRIVILEGED & (PRIVILEGED - 1)) == 0 && PRIVILEGED > 2);
    // `privileged` is 0 or CPU_PRIVILEGED.
    static constexpr ArmStep make(bool wasT, uint32_t privileged, bool specialPC)
    {
        return {uint32_t(wasT) | privileged | uint32_t(specialPC) << 1};
    }
    constexpr bool wasT() const { return bits & 1; }
    constexpr bool privileged() const { return bits & PRIVILEGED; }
    constexpr uint32_t directHalf() const { return bits & PRIVILEGED; }
    constexpr bool specialPC() const { return bits & 2; }
};

// Handlers of passed instructions by bits 27 to 20 and 7 to 4; the second
// half for words that name r15 in no field their form uses (armHandlerIndex);
// then the Thumb conditional branches (ARM_TABLE_THUMB_BCC).
extern const std::array<ArmExecF, ARM_TABLE_SIZE> cpuPrvArmTable;
// The condition-0xF space: PLD, BLX with an offset, the ...2 coprocessor forms.
void cpuPrvArmUncond(ArmCpu* cpu, uint32_t instr, ArmStep st);
// The handler that runs `word` as cpuPrvExecInstr would, its condition
// test included (for the decoded words of the fast step).
ArmExecF cpuPrvArmDecodeWord(uint32_t word);

constexpr bool cpuPrvCondHolds(unsigned cond, bool N, bool Z, bool C, bool V)
{
    switch (cond) {
    case 0x0: return Z;
    case 0x1: return !Z;
    case 0x2: return C;
    case 0x3: return !C;
    case 0x4: return N;
    case 0x5: return !N;
    case 0x6: return V;
    case 0x7: return !V;
    case 0x8: return C && !Z;
    case 0x9: return !C || Z;
    case 0xA: return N == V;
    case 0xB: return N != V;
    case 0xC: return !Z && N == V;
    case 0xD: return Z || N != V;
    default: return true;
    }
}

// Bit f of entry `cond`: whether the condition holds for the flags
// f = N | Z << 1 | C << 2 | V << 3.
inline constexpr std::array<uint16_t, 16> cpuPrvCondTable = [] {
    std::array<uint16_t, 16> t{};
    for (unsigned cond = 0; cond < 16; cond++)
        for (unsigned f = 0; f < 16; f++)
            if (cpuPrvCondHolds(cond, f & 1, f & 2, f & 4, f & 8))
                t[cond] |= uint16_t(1u << f);
    return t;
}();

// Without branches: N, Z, C and V are four adjacent bools (0 or 1), read as
// one word; the multiply gathers their low bits into bits 21 to 24 (the four
// shifted copies never overlap, so nothing carries).
inline bool cpuPrvCondPassed(const ArmCpu* cpu, unsigned cond)
{
    static_assert(offsetof(ArmCpu, Z) == offsetof(ArmCpu, N) + 1 && offsetof(ArmCpu, C) == offsetof(ArmCpu, N) + 2 &&
                  offsetof(ArmCpu, V) == offsetof(ArmCpu, N) + 3);
    uint32_t nzcv;
    memcpy(&nzcv, &cpu->N, 4);
    const unsigned flags = ((nzcv * 0x00204081u) >> 21) & 0xF;
    return (cpuPrvCondTable[cond] >> flags) & 1;
}

// Executes one ARM instruction, or one Thumb instruction re-encoded as ARM
// (`wasT`).
[[gnu::always_inline]] inline void cpuPrvExecInstr(ArmCpu* cpu, uint32_t instr, bool wasT, uint32_t privileged,
                                                 bool specialPC)
{
    const ArmStep st = ArmStep::make(wasT, privileged, specialPC);
    const unsigned cond = instr >> 28;
    if (cond != 0xE) [[unlikely]] {
        if (cond == 0xF)
            return cpuPrvArmUncond(cpu, instr, st);
        if (!cpuPrvCondPassed(cpu, cond))
            return;
    }
    cpuPrvArmTable[armTableIndex(instr)](cpu, instr, st);
}

// The decoded Thumb halfwords, like the ARM words' slots (see
// cpuPrvArmDecodedMiss, whose invariant they share): a slot per PC / 2
// (modulo CPU_DECODED_ENTRIES) remembers the last halfword fetched at one of
// its PCs and how it runs, worked out from the Thumb table (thumb.h): most
// halfwords run as their ARM equivalents, with the ARM table's handler of
// the equivalent word (conditional branches test their own condition); the
// rest run as cpuPrvThumbOwn, which is handed the halfword. Empty slots hold
// halfword 0 with its own decode (cpuInit). A miss fills the slot and runs
// the halfword.
void cpuPrvThumbDecodedMiss(ArmCpu* cpu, unsigned slot, uint16_t instr, uint32_t privileged);
// Fills a slot with the decode of `instr`.
void cpuPrvThumbDecodeSlot(ArmCpu* cpu, unsigned slot, uint16_t instr);
// The decode of `instr` as a slot holds it.
ArmThumbDecoded cpuPrvThumbDecode(uint16_t instr);

// The Thumb executor: the halfword `instr`, fetched at `pc`, by its slot.
[[gnu::always_inline]] inline void cpuPrvExecThumb(ArmCpu* cpu, uint32_t pc, uint16_t instr, uint32_t privileged)
{
    // The slot (PC / 2 modulo CPU_DECODED_ENTRIES) from the PC's bits 10 to
    // 1 as they stand: a slot is 16 bytes, so the PC's byte offset scaled
    // by 8 addresses every field of it without a shift.
    static_assert(sizeof(ArmThumbDecoded) == 16);
    const size_t at = pc & (CPU_DECODED_ENTRIES - 1) * 2;
    const auto* slots = reinterpret_cast<const uint8_t*>(cpu->thumbDecoded);
    const ArmThumbDecoded& d = *reinterpret_cast<const ArmThumbDecoded*>(slots + 8 * at);
    if (d.half != instr) [[unlikely]]
        return cpuPrvThumbDecodedMiss(cpu, unsigned(at / 2), instr, privileged);
    return d.handler(cpu, d.word, ArmStep{d.bits | privileged});
}

// With nothing pending, makes the fetch window what the next step's fetch
// would make it where that fetch is served without a side effect (a line of
// the instruction cache, or an uncached fetch from a block of the
// direct-access cache: the window is then exactly what the step would
// leave, and the step reads what the window holds); whether it now covers
// the PC. For the translator, so that code that jumps out of the window goes
// on in translated blocks without the full step.
bool cpuPrvFetchWindowRefill(ArmCpu* cpu);

// The full step (CPU.cpp), with the fetch's whole road; `CHECKED` when
// something is pending (ArmCpu::stepChecks).
template <bool CHECKED>
void cpuPrvStepFull(ArmCpu* cpu);

// The decoded ARM words, the fast step's decode: a slot per PC / 4 (modulo
// CPU_DECODED_ENTRIES) remembers the last word fetched at one of its PCs and
// the handler that runs it, chosen once by cpuPrvArmDecodeWord: the condition
// folded in, and the ARM table's second half where the register fields allow
// (armHandlerIndex). It relies on this invariant: the handler is a function
// of the word alone (the step's state travels in ArmStep), and a slot serves
// only the very word it holds, compared with the word just fetched. So it
// needs no invalidation at all: code written by any bus master or the
// debugger, stale icache lines and remapped pages all bring their own word.
// Empty slots hold word 0 with its own handler (cpuInit). A miss fills the
// slot and runs the word.
void cpuPrvArmDecodedMiss(ArmCpu* cpu, unsigned slot, uint32_t instr, ArmStep st);

// Whether the fast steps run straight from one handler into the next
// (cpuPrvStepNext): only where the compiler turns every such call into a
// jump, so that a run of any length keeps the stack where it was. It does
// when optimising, but not with AddressSanitizer's instrumentation, nor
// without optimisation (CpuRun.LongRunKeepsTheStack fails where it does not).
// Where the block translator runs (ORVEX_JIT) they do not chain either: its
// blocks call the handlers one after another and take over the hot loops.
#if defined(__OPTIMIZE__) && !defined(__SANITIZE_ADDRESS__) && !defined(ORVEX_JIT)
inline constexpr bool CPU_CHAINED_STEPS = true;
#else
inline constexpr bool CPU_CHAINED_STEPS = false;
#endif

// Counts a step back onto runLeft where the chained step does not go on
// after all; out of line, so the hot path keeps the count in memory alone.
[[gnu::noinline, gnu::cold]] void cpuPrvRunLeftRestore(ArmCpu* cpu);

// The fast step: one test of the fetch window, which also stands for the
// test for anything pending (an interrupt input that is not masked, the
// delayed MMU switch, a connected debugger: stepChecks), since no window
// exists while anything is; the fetch from it (see cpuPrvFetchWindowSet for
// why that is exact; the fetch unit ignores the PC's bits below the
// instruction size), then the handler of its decoded slot, ARM or Thumb;
// anything else takes the full step.
//
// CHAINED is the same step run from the end of a handler, as its tail call,
// so that a run (cpuRun) goes from one instruction to the next without
// returning to its loop. It runs only what the fast step would run without
// the full step, and only while the run has steps left after the one that
// just ended; otherwise it returns, having changed nothing, and the run's
// loop takes the next step. It counts the step that ended off runLeft first,
// as the loop would have, and puts it back where it does not go on, so
// runLeft, cpuRunDone and cpuRunCut see exactly what they see in the loop;
// runLeft is at least 1 here (outside a run it is 1, as in a run of one).
// Everything it tests it reads again after the handler that just ran (a
// device access may have raised an interrupt, cut the run or dropped the
// window).
template <bool CHAINED>
[[gnu::always_inline]] inline void cpuPrvStepFast(ArmCpu* cpu)
{
    if constexpr (CHAINED) {
        if (!--cpu->runLeft) [[unlikely]] {
            cpu->runLeft = 1;
            return;
        }
    }
    const uint32_t pc = cpu->regs[REG_NO_PC];
    const uint32_t offset = pc - cpu->fetchWin.pc;
    if (offset >= cpu->fetchWin.len) [[unlikely]] {
        if constexpr (CHAINED)
            cpuPrvRunLeftRestore(cpu);
        else {
            if (cpu->stepChecks)
                cpuPrvStepFull<true>(cpu);
            else
                cpuPrvStepFull<false>(cpu);
        }
        return;
    }
    const uint32_t privileged = cpu->privileged;
    if (cpu->T) {
        uint16_t instr;
        memcpy(&instr, cpu->fetchWin.host + (offset & ~1u), 2);
        cpu->curInstrPC = pc;
        cpu->regs[REG_NO_PC] = pc + 2;
        return cpuPrvExecThumb(cpu, pc, instr, privileged);
    }
    uint32_t instr;
    memcpy(&instr, cpu->fetchWin.host + (offset & ~3u), 4);
    cpu->curInstrPC = pc;
    cpu->regs[REG_NO_PC] = pc + 4;
    const ArmStep st = ArmStep::make(false, privileged, false);
    // The slot (PC / 4 modulo CPU_DECODED_ENTRIES) from the PC's bits 11 to
    // 2 as they stand: a slot is 16 bytes, so the PC's byte offset scaled
    // by 4 addresses its word and its handler without a shift.
    static_assert(sizeof(ArmArmDecoded) == 16);
    const size_t at = pc & (CPU_DECODED_ENTRIES - 1) * sizeof(uint32_t);
    const auto* slots = reinterpret_cast<const uint8_t*>(cpu->decoded);
    const ArmArmDecoded& d = *reinterpret_cast<const ArmArmDecoded*>(slots + 4 * at);
    if (d.word != instr) [[unlikely]]
        return cpuPrvArmDecodedMiss(cpu, unsigned(at / 4), instr, st);
    return d.handler(cpu, instr, st);
}

// The end of a handler's instruction: the next step, chained.
[[gnu::always_inline]] inline void cpuPrvStepNext(ArmCpu* cpu)
{
    if constexpr (CPU_CHAINED_STEPS)
        cpuPrvStepFast<true>(cpu);
}
