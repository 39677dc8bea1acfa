// Inside the CPU: the helpers its step, ARM executor and Thumb executor share.
// Only core/CPU*.cpp include this; everything else uses CPU.h.
#pragma once

#include "CPU.h"
#include "MMU.h"
#include "gdbstub.h"

#include <cstdint>

#define REG_NO_SP 13
#define REG_NO_LR 14
#define REG_NO_PC 15

// The FCSE relocates virtual addresses below 32 MB by the process ID.
#define CPU_FCSE_LIMIT 0x02000000UL

inline bool cpuPrvDebuggerAttached(const ArmCpu* cpu) { return cpu->debugStub->sock >= 0; }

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
inline uint32_t cpuPrvGetReg(const ArmCpu* cpu, uint_fast8_t reg, bool wasT, bool specialPC)
{
    if (reg != REG_NO_PC)
        return cpu->regs[reg];
    if (!wasT)
        return cpu->regs[REG_NO_PC] + 4;
    const uint32_t pc = cpu->regs[REG_NO_PC] + 2;
    return specialPC ? pc & ~3u : pc;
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

inline void cpuPrvSetReg(ArmCpu* cpu, uint_fast8_t reg, uint32_t val)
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

// One data access by virtual address: watchpoints, strict alignment, FCSE,
// translation, bus. False on an alignment or MMU fault (status in *fsrP).
inline bool cpuPrvMemOpEx(ArmCpu* cpu, void* buf, uint32_t vaddr, uint_fast8_t size, bool write, bool priviledged,
                          uint_fast8_t* fsrP, uint_fast8_t memAccessFlags)
{
    if (cpuPrvDebuggerAttached(cpu))
        gdbStubReportMemAccess(cpu->debugStub, vaddr, size, write);
    // No access is ever unaligned, whatever the control register's A bit
    // says; sizes that are not a power of two fail the same test.
    if ((size - 1u) & (vaddr | size))
        return cpuPrvMemFault(cpu, vaddr, size, write, fsrP, 1, memAccessFlags);
    uint32_t pa;
    uint_fast8_t fsr = 0;
    if (!mmuTranslate(cpu->mmu, cpuPrvFcse(cpu, vaddr), priviledged, write, &pa, &fsr, nullptr,
                      memAccessFlags & MEM_ACCCESS_FLAG_NOERROR))
        return cpuPrvMemFault(cpu, vaddr, size, write, fsrP, fsr, memAccessFlags);
    return memAccess(cpu->mem, pa, size, (write ? MEM_ACCESS_TYPE_WRITE : MEM_ACCESS_TYPE_READ) | memAccessFlags,
                     buf);
}

inline bool cpuPrvMemOp(ArmCpu* cpu, void* buf, uint32_t vaddr, uint_fast8_t size, bool write, bool priviledged,
                        uint_fast8_t* fsrP)
{
    return cpuPrvMemOpEx(cpu, buf, vaddr, size, write, priviledged, fsrP, 0);
}

// One Thumb step, taken by cpuCycle while T is set.
void cpuPrvCycleThumb(ArmCpu* cpu, bool privileged);

// Executes one ARM instruction, or one Thumb instruction re-encoded as ARM
// (`wasT`): then r15 reads as the Thumb address + 4 and return addresses are
// + 2.
void cpuPrvExecInstr(ArmCpu* cpu, uint32_t instr, bool wasT, bool privileged, bool specialPC);
