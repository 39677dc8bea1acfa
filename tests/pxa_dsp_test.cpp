// PXA25x DSP coprocessor: MIA, MIAPH, MIAxy, MAR and MRA as the assembler
// encodes them, on the 40-bit accumulator.
#include "pxa255_DSP.h"
#include "pxa_wmmx_rig.h"

#include <gtest/gtest.h>

namespace {

// Encodings as arm-none-eabi-as -mcpu=xscale emits them (r1 = Rm, r2 = Rs;
// MAR/MRA with RdLo r1, RdHi r2).
constexpr uint32_t MIA = 0xEE202011;     // mia acc0, r1, r2
constexpr uint32_t MIAPH = 0xEE282011;   // miaph acc0, r1, r2
constexpr uint32_t MIABB = 0xEE2C2011;
constexpr uint32_t MIABT = 0xEE2D2011;
constexpr uint32_t MIATB = 0xEE2E2011;
constexpr uint32_t MIATT = 0xEE2F2011;
constexpr uint32_t MAR = 0xEC421000;  // mar acc0, r1, r2
constexpr uint32_t MRA = 0xEC521000;  // mra r1, r2, acc0

struct DspRig : CoprocRig {
    DspRig() { pxa255dspInit(cpu); }
    void mar(uint32_t hi, uint32_t lo)
    {
        setReg(1, lo);
        setReg(2, hi);
        EXPECT_TRUE(exec(MAR));
    }
    uint64_t mra()
    {
        EXPECT_TRUE(exec(MRA));
        return uint64_t(reg(2)) << 32 | reg(1);
    }
    void mac(uint32_t instr, uint32_t rm, uint32_t rs)
    {
        setReg(1, rm);
        setReg(2, rs);
        EXPECT_TRUE(exec(instr)) << std::hex << instr;
    }
};

TEST(Pxa255Dsp, MarAndMraKeepFortyBits)
{
    DspRig r;
    EXPECT_EQ(r.mra(), 0u);
    r.mar(0x1FF, 0);
    EXPECT_EQ(r.mra(), 0xFF00000000u);
    r.mar(0xFFFFFF80, 0x12345678);
    EXPECT_EQ(r.mra(), 0x8012345678u);
}

TEST(Pxa255Dsp, MultiplyAccumulateVectors)
{
    struct Case {
        const char* what;
        uint64_t start;
        uint32_t instr, rm, rs;
        uint64_t acc;
    };
    const Case cases[] = {
        {"MIA -1 x 1 from 0 sets all 40 bits", 0, MIA, 1, 0xFFFFFFFF, 0xFFFFFFFFFFu},
        {"MIA of the most negative word", 0, MIA, 0x80000000, 2, 0xFF00000000u},
        {"MIA wraps at 2^40", 0xFFFFFFFFFFu, MIA, 2, 3, 5},
        {"MIA adds a negative product", 100, MIA, 0xFFFFFFFE, 3, 94},
        {"MIAPH of 0x80008000 squared", 0, MIAPH, 0x80008000, 0x80008000, 0x80000000u},
        {"MIAPH mixes signs", 0, MIAPH, 0x0002FFFF, 0x00030004, 6 - 4},
        {"MIABB", 0, MIABB, 0x00050007, 0x00020003, 21},
        {"MIABT", 0, MIABT, 0x00050007, 0x00020003, 14},
        {"MIATB multiplies Rm's top by Rs's bottom", 0, MIATB, 0x00050007, 0x00020003, 15},
        {"MIATT", 0, MIATT, 0x00050007, 0x00020003, 10},
        {"MIATT of negative halves", 0, MIATT, 0xFFFF0000, 0x00020000, 0xFFFFFFFFFEu},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        DspRig r;
        r.mar(uint32_t(c.start >> 32), uint32_t(c.start));
        r.mac(c.instr, c.rm, c.rs);
        EXPECT_EQ(r.mra(), c.acc);
    }
}

TEST(Pxa255Dsp, OtherFormsAreUndefined)
{
    DspRig r;
    const uint32_t undefined[] = {
        0xEE302011,  // MRC direction (op1 1, read)
        0xEE102010,  // op1 0
        0xEE402011,  // op1 2
        0xEE202031,  // acc1
        0xEE242011,  // opcode 4-7
        0xFE202011,  // MCR2
        0xEC421010,  // MAR with a non-zero opcode
        0xEC421001,  // MAR to acc1
        0xEE010002,  // CDP
        0xED921004,  // LDC
    };
    for (uint32_t instr : undefined)
        r.expectUndefined(instr);
    EXPECT_EQ(r.mra(), 0u);
}

}  // namespace
