// Coprocessor units on their own, without an instruction step: a CPU record
// that holds registers and a flat RAM, the CPU accessors the units call
// (cpuCoprocessorRegister, cpuGetRegExternal, cpuSetReg, cpuMemOpExternal)
// working on it, and `exec`, which hands one ARM coprocessor instruction word
// to the registered slot with the fields the ARM executor passes.
#pragma once

#include "CPU.h"

#include <cstdint>
#include <vector>

struct CoprocRig {
    static constexpr uint32_t RAM_VA = 0xA0000000;
    static constexpr uint32_t RAM_SIZE = 0x10000;

    ArmCpu cpu{};
    std::vector<uint8_t> ram = std::vector<uint8_t>(RAM_SIZE);
    unsigned memOps = 0;  // cpuMemOpExternal calls

    CoprocRig();
    ~CoprocRig();
    CoprocRig(const CoprocRig&) = delete;
    CoprocRig& operator=(const CoprocRig&) = delete;

    // Runs `instr` as if it sat at `pc` (condition passed; 0xF marks the
    // unconditional forms). False: the instruction would be undefined.
    bool exec(uint32_t instr, uint32_t pc = 0x1000);

    uint32_t reg(unsigned n) { return cpuGetRegExternal(&cpu, uint8_t(n)); }
    void setReg(unsigned n, uint32_t v) { cpuSetReg(&cpu, uint8_t(n), v); }
    uint32_t cpsr() { return reg(ARM_REG_NUM_CPSR); }
    uint32_t rd32(uint32_t va) const;
    void wr32(uint32_t va, uint32_t v);
};
