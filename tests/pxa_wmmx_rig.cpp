/*
 * Steps the real CPU over one instruction word placed in RAM and judges from the mode and PC
 * afterwards whether it was undefined.
 */
#include "pxa_wmmx_rig.h"

#include "RAM.h"
#include "socPXA.h"

#include <cstring>
#include <gtest/gtest.h>

CoprocRig::CoprocRig() : cpu(cpuInit(0, mem, true, false, -1, CPUID_PXA270, 0x0B16A16A))
{
    ramInit(mem, RAM_VA, RAM_SIZE, ramWords.data());
    cpuSetCPAR(cpu, 0x3FFF);
}

// `va` must lie inside the rig's RAM: 0xA0000104 reads the four bytes at offset 0x104.
uint32_t CoprocRig::rd32(uint32_t va) const
{
    uint32_t v;
    memcpy(&v, ram + (va - RAM_VA), 4);
    return v;
}

void CoprocRig::wr32(uint32_t va, uint32_t v)
{
    memcpy(ram + (va - RAM_VA), &v, 4);
}

bool CoprocRig::exec(uint32_t instr, uint32_t pc)
{
    // With translation off nothing is cached, so a new word at an old
    // address is fetched as it is.
    wr32(pc, instr);
    const uint32_t cpsr = this->cpsr();
    setReg(15, pc);
    cpuCycle(cpu);
    if (cpu->M != ARM_SR_MODE_UND || cpu->regs[15] != cpu->vectorBase + ARM_VECTOR_OFFT_UND)
        return true;
    // Only the CPSR is put back; the PC stays at the vector until the next `exec` sets it.
    setReg(ARM_REG_NUM_CPSR, cpsr);
    return false;
}

void CoprocRig::expectUndefined(uint32_t instr)
{
    testing::internal::CaptureStderr();
    const bool ran = exec(instr);
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_FALSE(ran) << std::hex << instr;
    char line[32];
    snprintf(line, sizeof line, "Invalid instr 0x%08x", unsigned(instr));
    // `rfind` from position 0 matches only a prefix, so further output may follow.
    EXPECT_EQ(err.rfind(line, 0), 0u) << err;
}
