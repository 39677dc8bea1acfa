// XScale DSP coprocessor: one 40-bit accumulator. The multiply-accumulate
// instructions are MCRs on coprocessor 0 (op1 1, Rs in the Rd field, the
// opcode in CRn, Rm in CRm, the accumulator number in op2); MAR and MRA are
// MCRR and MRRC. Only acc0 exists; other accumulator numbers, like every
// other coprocessor 0 form, are undefined instructions.
#include "pxa255_DSP.h"

#include "CPU.h"
#include "util.h"

#include <cstdint>

static constexpr uint64_t ACC_MASK = (uint64_t(1) << 40) - 1;

struct Pxa255dsp {
    uint64_t acc0;  // bits 0-39; the bits above stay 0
};

// The signed halfword of `v` selected by `top`.
static int64_t pxa255dspPrvHalf(uint32_t v, bool top)
{
    return int16_t(top ? v >> 16 : v);
}

static bool pxa255dspPrvOp(ArmCpu* cpu, void* userData, bool two, bool read, uint8_t op1, uint8_t Rs,
                           uint8_t opcode3, uint8_t Rm, uint8_t acc)
{
    Pxa255dsp* dsp = static_cast<Pxa255dsp*>(userData);
    if (two || read || op1 != 1 || acc)
        return false;
    const uint32_t rs = cpuGetRegExternal(cpu, Rs);
    const uint32_t rm = cpuGetRegExternal(cpu, Rm);
    int64_t product;
    switch (opcode3 >> 2) {
    case 0: product = int64_t(int32_t(rm)) * int32_t(rs); break;  // MIA
    case 2:                                                         // MIAPH
        product = pxa255dspPrvHalf(rm, false) * pxa255dspPrvHalf(rs, false) +
                  pxa255dspPrvHalf(rm, true) * pxa255dspPrvHalf(rs, true);
        break;
    case 3:  // MIAxy: bit 1 picks the half of Rm, bit 0 that of Rs
        product = pxa255dspPrvHalf(rm, opcode3 & 2) * pxa255dspPrvHalf(rs, opcode3 & 1);
        break;
    default: return false;
    }
    // The accumulator wraps at 40 bits.
    dsp->acc0 = (dsp->acc0 + uint64_t(product)) & ACC_MASK;
    return true;
}

// MAR (MCRR) loads acc0 from RdHi[7:0]:RdLo; MRA (MRRC) reads it back with
// bits 39-32 zero-extended into RdHi.
static bool pxa255dspPrvAccess(ArmCpu* cpu, void* userData, bool read, uint8_t op, uint8_t RdLo, uint8_t RdHi,
                               uint8_t acc)
{
    Pxa255dsp* dsp = static_cast<Pxa255dsp*>(userData);
    if (op || acc)
        return false;
    if (read) {
        cpuSetReg(cpu, RdLo, uint32_t(dsp->acc0));
        cpuSetReg(cpu, RdHi, uint32_t(dsp->acc0 >> 32));
    } else
        dsp->acc0 = uint64_t(cpuGetRegExternal(cpu, RdHi) & 0xFF) << 32 | cpuGetRegExternal(cpu, RdLo);
    return true;
}

Pxa255dsp* pxa255dspInit(ArmCpu* cpu)
{
    Pxa255dsp* dsp = unitAlloc<Pxa255dsp>("cannot alloc DSP");
    const ArmCoprocessor cp0 = {pxa255dspPrvOp, nullptr, nullptr, pxa255dspPrvAccess, dsp};
    cpuCoprocessorRegister(cpu, 0, &cp0);
    return dsp;
}
