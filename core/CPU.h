// The emulated ARMv5TE processor: registers and banks, exceptions, the two
// interrupt inputs, the coprocessor slots and the instruction step.
#pragma once

#include "mem.h"

#include <cstdint>

struct ArmMmu;
struct icache;
struct ArmCP15;
struct stub;
struct ArmCpu;
struct ArmJit;

#define ARM_SR_N 0x80000000UL
#define ARM_SR_Z 0x40000000UL
#define ARM_SR_C 0x20000000UL
#define ARM_SR_V 0x10000000UL
#define ARM_SR_Q 0x08000000UL
#define ARM_SR_I 0x00000080UL
#define ARM_SR_F 0x00000040UL
#define ARM_SR_T 0x00000020UL
#define ARM_SR_M 0x0000001FUL

#define ARM_SR_MODE_USR 0x10
#define ARM_SR_MODE_FIQ 0x11
#define ARM_SR_MODE_IRQ 0x12
#define ARM_SR_MODE_SVC 0x13
#define ARM_SR_MODE_ABT 0x17
#define ARM_SR_MODE_UND 0x1B
#define ARM_SR_MODE_SYS 0x1F

#define ARV_VECTOR_OFFT_RST 0x00
#define ARM_VECTOR_OFFT_UND 0x04
#define ARM_VECTOR_OFFT_SWI 0x08
#define ARM_VECTOR_OFFT_P_ABT 0x0C
#define ARM_VECTOR_OFFT_D_ABT 0x10
#define ARM_VECTOR_OFFT_UNUSED 0x14
#define ARM_VECTOR_OFFT_IRQ 0x18
#define ARM_VECTOR_OFFT_FIQ 0x1C

// Register numbers of the external accessors.
#define ARM_REG_NUM_CPSR 16
#define ARM_REG_NUM_SPSR 17

// Coprocessor operations; each returns false when it does not accept the
// instruction, which then becomes undefined. `two` marks the ...2 forms.
typedef bool (*ArmCoprocRegXferF)(ArmCpu* cpu, void* userData, bool two, bool read, uint8_t op1, uint8_t Rx,
                                  uint8_t CRn, uint8_t CRm, uint8_t op2);
typedef bool (*ArmCoprocDatProcF)(ArmCpu* cpu, void* userData, bool two, uint8_t op1, uint8_t CRd, uint8_t CRn,
                                  uint8_t CRm, uint8_t op2);
typedef bool (*ArmCoprocMemAccsF)(ArmCpu* cpu, void* userData, bool two, bool N, bool store, uint8_t CRd,
                                  uint8_t addrReg, uint32_t addBefore, uint32_t addAfter, uint8_t* option);
typedef bool (*ArmCoprocTwoRegF)(ArmCpu* cpu, void* userData, bool read, uint8_t op, uint8_t Rd, uint8_t Rn,
                                 uint8_t CRm);

struct ArmCoprocessor {
    ArmCoprocRegXferF regXfer;
    ArmCoprocDatProcF dataProcessing;
    ArmCoprocMemAccsF memAccess;
    ArmCoprocTwoRegF twoRegF;
    void* userData;
};

// One entry of the CPU's direct-access cache (see cpuPrvDirectEntry): a block
// of MEM_DIRECT_BLOCK virtual addresses (before the FCSE) whose accesses of
// one kind and privilege translate to a block the bus serves directly.
struct ArmCpuDirect {
    uint64_t key;   // CPU direct generation << 32 | virtual block address
    uint8_t* host;  // host address of the block's first byte
};

#define CPU_CHECK_INT 0x01         // an interrupt input is asserted and not masked
#define CPU_CHECK_MMU_SWITCH 0x02  // the delayed MMU switch is counting down
#define CPU_CHECK_DEBUGGER 0x04    // a debugger is connected

#define CPU_DIRECT_ENTRIES 256
// ArmCpu::privileged outside user mode: the index of the direct-access
// cache's privileged half, so that the step hands it to the transfers as is.
#define CPU_PRIVILEGED CPU_DIRECT_ENTRIES
enum ArmCpuDirectKind { CPU_DIRECT_READ = 0, CPU_DIRECT_WRITE = 1, CPU_DIRECT_FETCH = 2 };

// The fetch window (see cpuCycle): PCs [pc, pc + len) fetch their bytes
// from host + (PC - pc). len 0: no window.
struct ArmCpuFetchWindow {
    uint32_t pc;
    uint32_t len;
    const uint8_t* host;
};

// A handler of the ARM executor (cpuPrv.h): the instruction word and how
// the step runs it.
struct ArmStep;
typedef void (*ArmExecF)(ArmCpu* cpu, uint32_t instr, ArmStep st);

#define CPU_DECODED_ENTRIES 1024

// A decoded ARM word (see cpuPrvArmDecodedMiss): the word and its handler.
// 16 bytes, so that one scaled index of the PC's own bits reaches both.
struct ArmArmDecoded {
    uint32_t word;
    ArmExecF handler;
};

// A decoded Thumb halfword (see cpuPrvThumbDecodedMiss): the halfword, the
// step bits its handler runs with (ArmStep, privilege aside), the word it
// hands the handler, and the handler; 16 bytes like the ARM slots.
struct ArmThumbDecoded {
    uint16_t half;
    uint16_t bits;
    uint32_t word;
    ArmExecF handler;
};

struct ArmBankedRegs {
    uint32_t R13, R14, SPSR;
};

struct ArmCpu {
    // regs[15] is the address of the next instruction to fetch: while an
    // instruction executes it is that instruction's address + 4 (ARM) or + 2.
    uint32_t regs[16];
    uint32_t SPSR;
    // The CPSR lives in single fields; cpuPrvMaterializeCPSR builds the word.
    bool N, Z, C, V, Q, T, I, F;
    uint8_t M;
    // M is not user mode: CPU_PRIVILEGED, else 0; kept by the mode switch.
    uint32_t privileged;
    uint32_t curInstrPC;
    ArmBankedRegs bank_usr, bank_svc, bank_abt, bank_und, bank_irq, bank_fiq;
    uint32_t extra_regs[5];  // r8-r12 of the side that is not current
    uint16_t waitingIrqs, waitingFiqs;
    // What the next step must look at before its instruction, one bit per
    // reason (CPU_CHECK_...); while any is set there is no fetch window, so
    // the fast step's window test covers them all. Each bit is kept current
    // by what changes its reason: the interrupt inputs, I and F
    // (cpuPrvRecalcInt: a masked asserted line does not count), the delayed
    // MMU switch (cpuMmuSwitchArmed, and the countdown in the step), the
    // debugger's connection (made once, in cpuInit).
    uint8_t stepChecks;
    // The current cpuRun: its length (lowered by cpuRunCut) and the steps
    // left, the running one included. Outside a run both are 1, as in a run
    // of one, so that every step sees at least 1 (cpuPrvStepFast) and
    // cpuRunDone is 0.
    uint32_t runLen, runLeft;
    uint16_t CPAR;
    ArmCoprocessor coproc[16];
    uint32_t vectorBase;
    uint32_t pid;
    icache* ic;
    ArmMmu* mmu;
    ArmMem* mem;
    ArmCP15* cp15;
    stub* debugStub;
    // The block translator (jit.h); null where it is not built in or the
    // host has no executable memory for it.
    ArmJit* jit;
    // The direct-access cache's generation, in the bits above a block address
    // (see cpuPrvDirectEntry); never 0, the key of an empty entry.
    uint64_t directKeyGen;
    ArmCpuFetchWindow fetchWin;
    // The decoded ARM words (see cpuPrvArmDecodedMiss), by PC / 4: the last
    // word fetched at the PCs of each slot and its handler, its condition
    // folded in.
    ArmArmDecoded decoded[CPU_DECODED_ENTRIES];
    // The decoded Thumb halfwords the same way, by PC / 2.
    ArmThumbDecoded thumbDecoded[CPU_DECODED_ENTRIES];
    // By kind; the user half, then the privileged half (cpuPrvDirectEntryIn).
    ArmCpuDirect direct[3][2 * CPU_DIRECT_ENTRIES];
};

ArmCpu* cpuInit(uint32_t pc, ArmMem* mem, bool xscale, bool omap, int debugPort, uint32_t cpuid, uint32_t cacheId);
void cpuCycle(ArmCpu* cpu);
// Runs n steps, exactly as n calls of cpuCycle would, unless a unit cuts the
// run short from inside a step (cpuRunCut); returns the number of steps run.
uint32_t cpuRun(ArmCpu* cpu, uint32_t n);
// Called from inside a step of cpuRun (a device access): the run ends after
// at most `more` steps that follow this one. Units that are brought up to
// date lazily use it when a guest write brings their next event nearer.
void cpuRunCut(ArmCpu* cpu, uint32_t more);
// Inside a step of cpuRun: how many steps of the run came before this one.
inline uint32_t cpuRunDone(const ArmCpu* cpu) { return cpu->runLen - cpu->runLeft; }
void cpuIrq(ArmCpu* cpu, bool fiq, bool raise);
void cpuCoprocessorRegister(ArmCpu* cpu, uint8_t cpNum, const ArmCoprocessor* coproc);

uint32_t cpuGetRegExternal(ArmCpu* cpu, uint8_t reg);
void cpuSetReg(ArmCpu* cpu, uint8_t reg, uint32_t val);
// The debugger's access by virtual address: privileged, quiet, no abort.
bool cpuMemOpExternal(ArmCpu* cpu, void* buf, uint32_t vaddr, uint_fast8_t size, bool write);

void cpuSetVectorAddr(ArmCpu* cpu, uint32_t adr);
uint16_t cpuGetCPAR(ArmCpu* cpu);
void cpuSetCPAR(ArmCpu* cpu, uint16_t cpar);
uint32_t cpuGetPid(ArmCpu* cpu);
void cpuSetPid(ArmCpu* cpu, uint32_t pid);
// CP15 has started the delayed MMU switch (its mmuSwitchCy): the steps count
// it down from the next one on.
void cpuMmuSwitchArmed(ArmCpu* cpu);
