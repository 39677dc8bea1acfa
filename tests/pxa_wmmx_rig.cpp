#include "pxa_wmmx_rig.h"

#include <cstring>
#include <gtest/gtest.h>

namespace {
CoprocRig* gRig;  // the rig whose CPU the accessors below serve

uint32_t field(uint32_t instr, unsigned lo, unsigned bits)
{
    return instr >> lo & ((1u << bits) - 1);
}
}  // namespace

CoprocRig::CoprocRig()
{
    cpu.M = ARM_SR_MODE_SVC;
    cpu.CPAR = 0x3FFF;
    gRig = this;
}

CoprocRig::~CoprocRig()
{
    gRig = nullptr;
}

uint32_t CoprocRig::rd32(uint32_t va) const
{
    uint32_t v;
    memcpy(&v, &ram.at(va - RAM_VA), 4);
    return v;
}

void CoprocRig::wr32(uint32_t va, uint32_t v)
{
    ram.at(va - RAM_VA + 3);
    memcpy(&ram[va - RAM_VA], &v, 4);
}

bool CoprocRig::exec(uint32_t instr, uint32_t pc)
{
    cpu.curInstrPC = pc;
    cpu.regs[15] = pc + 4;
    const bool two = field(instr, 28, 4) == 0xF;
    const ArmCoprocessor& cp = cpu.coproc[field(instr, 8, 4)];
    const uint8_t crd = uint8_t(field(instr, 12, 4)), crn = uint8_t(field(instr, 16, 4)),
                  crm = uint8_t(field(instr, 0, 4));
    if (field(instr, 24, 4) == 0xE) {
        if (!(instr & 0x10))
            return cp.dataProcessing && cp.dataProcessing(&cpu, cp.userData, two, uint8_t(field(instr, 20, 4)), crd,
                                                          crn, crm, uint8_t(field(instr, 5, 3)));
        return cp.regXfer && cp.regXfer(&cpu, cp.userData, two, instr >> 20 & 1, uint8_t(field(instr, 21, 3)), crd,
                                        crn, crm, uint8_t(field(instr, 5, 3)));
    }
    if (field(instr, 21, 7) == 0x62)  // 1100010L: MCRR, MRRC
        return cp.twoRegF &&
               cp.twoRegF(&cpu, cp.userData, instr >> 20 & 1, uint8_t(field(instr, 4, 4)), crd, crn, crm);
    if (field(instr, 25, 3) != 0x6)
        return false;
    // LDC/STC offsets are signed word counts.
    const bool P = instr >> 24 & 1, U = instr >> 23 & 1, W = instr >> 21 & 1;
    const uint32_t imm = field(instr, 0, 8);
    uint32_t before = 0, after = 0;
    if (P) {
        before = imm;
        after = W ? imm : 0;
    } else if (W)
        after = imm;
    else if (!U)
        return false;
    if (!U) {
        before = 0 - before;
        after = 0 - after;
    }
    return cp.memAccess && cp.memAccess(&cpu, cp.userData, two, instr >> 22 & 1, !(instr >> 20 & 1), crd,
                                        uint8_t(crn), before, after, nullptr);
}

void cpuCoprocessorRegister(ArmCpu* cpu, uint8_t cpNum, const ArmCoprocessor* coproc)
{
    cpu->coproc[cpNum & 15] = *coproc;
}

uint32_t cpuGetRegExternal(ArmCpu* cpu, uint8_t reg)
{
    if (reg < 15)
        return cpu->regs[reg];
    switch (reg) {
    case 15: return cpu->curInstrPC + cpu->T;
    case ARM_REG_NUM_CPSR:
        return uint32_t(cpu->N) << 31 | uint32_t(cpu->Z) << 30 | uint32_t(cpu->C) << 29 | uint32_t(cpu->V) << 28 |
               uint32_t(cpu->Q) << 27 | uint32_t(cpu->I) << 7 | uint32_t(cpu->F) << 6 | uint32_t(cpu->T) << 5 | cpu->M;
    case ARM_REG_NUM_SPSR: return cpu->SPSR;
    default: return 0;
    }
}

void cpuSetReg(ArmCpu* cpu, uint8_t reg, uint32_t val)
{
    if (reg < 16)
        cpu->regs[reg] = val;
    else if (reg == ARM_REG_NUM_CPSR) {
        cpu->N = val >> 31 & 1;
        cpu->Z = val >> 30 & 1;
        cpu->C = val >> 29 & 1;
        cpu->V = val >> 28 & 1;
        cpu->Q = val >> 27 & 1;
        cpu->I = val >> 7 & 1;
        cpu->F = val >> 6 & 1;
        cpu->T = val >> 5 & 1;
        cpu->M = uint8_t(val & ARM_SR_M);
    }
}

bool cpuMemOpExternal(ArmCpu*, void* buf, uint32_t vaddr, uint_fast8_t size, bool write)
{
    gRig->memOps++;
    const uint32_t off = vaddr - CoprocRig::RAM_VA;
    if (off >= CoprocRig::RAM_SIZE || CoprocRig::RAM_SIZE - off < size)
        return false;
    if (write)
        memcpy(&gRig->ram[off], buf, size);
    else
        memcpy(buf, &gRig->ram[off], size);
    return true;
}
