// Coprocessor units on the real CPU, one instruction at a time: 64 KB of
// RAM at 0xA0000000 (translation off), coprocessors 0-13 enabled, and
// `exec`, which places one instruction word in RAM and steps the CPU over
// it. An instruction that the coprocessor refuses takes the CPU's
// undefined-instruction path; `exec` then reports false and puts the CPU
// back into the mode it was in.
#pragma once

#include "CPU.h"
#include "mem.h"

#include <cstdint>
#include <vector>

struct CoprocRig {
    static constexpr uint32_t RAM_VA = 0xA0000000;
    static constexpr uint32_t RAM_SIZE = 0x10000;
    static constexpr uint32_t CODE = RAM_VA + 0xF000;  // where exec places instructions by default

    ArmMem* mem = memInit();
    std::vector<uint32_t> ramWords = std::vector<uint32_t>(RAM_SIZE / 4);
    uint8_t* const ram = reinterpret_cast<uint8_t*>(ramWords.data());  // byte at RAM_VA + i
    ArmCpu* cpu;

    CoprocRig();
    CoprocRig(const CoprocRig&) = delete;
    CoprocRig& operator=(const CoprocRig&) = delete;

    // Runs `instr` at `pc`; false when it was undefined.
    bool exec(uint32_t instr, uint32_t pc = CODE);
    // Runs `instr` expecting the undefined-instruction path and its line.
    void expectUndefined(uint32_t instr);

    uint32_t reg(unsigned n) const { return cpuGetRegExternal(cpu, uint8_t(n)); }
    void setReg(unsigned n, uint32_t v) { cpuSetReg(cpu, uint8_t(n), v); }
    uint32_t cpsr() const { return reg(ARM_REG_NUM_CPSR); }
    uint32_t rd32(uint32_t va) const;
    void wr32(uint32_t va, uint32_t v);
};
