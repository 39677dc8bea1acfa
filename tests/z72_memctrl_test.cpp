// The PXA memory controller, the PXA27x internal-memory controller and the
// PWMs: registers each revision has and refuses, field widths, wrong sizes.
#include "pxa270_IMC.h"
#include "pxa_MemCtrl.h"
#include "pxa_PWM.h"
#include "pxa_harness.h"

#include <gtest/gtest.h>
#include <optional>
#include <string>

namespace {

// An empty optional stands for a refused access, so one EXPECT_EQ against tryRead can check either
// a value or a refusal.
constexpr std::optional<uint32_t> REFUSED;

// One row drives the whole check of an offset: the reset read, a write of all ones and the read
// back. Where the reset is REFUSED the write must fail too, and keeps is not looked at.
struct MemCtrlReg {
    uint32_t off;
    std::optional<uint32_t> resetG1, resetG2;  // PXA25x/26x, PXA27x
    uint32_t keeps;                            // what a write of all ones reads back
};

// Offset 0x44 is left out because it can be read but not written, which a row can't express; the
// test checks it on its own. The keeps column shows the field widths: at 0x64 a write of
// 0xFFFFFFFF reads back 0x313F. Offsets 0x20 and 0x24 swap between the revisions, each existing
// only where the other is refused.
const MemCtrlReg kMemCtrlRegs[] = {
    {0x00, 0x0B000B00, 0x0B000B00, 0xFFFFFFFF},  // MDCNFG
    {0x04, 0x23CA4FFF, 0x23CA4FFF, 0xFFFFFFFF},  // MDREFR
    {0x08, 0x7FF07FF0, 0x7FF07FF0, 0xFFFFFFFF},  // MSC0
    {0x0C, 0x7FF07FF0, 0x7FF07FF0, 0xFFFFFFFF},
    {0x10, 0x7FF07FF0, 0x7FF07FF0, 0xFFFFFFFF},
    {0x14, 0, 0, 0xFFFFFFFF},                    // MECR
    {0x18, REFUSED, REFUSED, 0},
    {0x1C, 0x40044004, 0x40044004, 0xFFFFFFFF},  // SXCNFG
    {0x20, REFUSED, 0, 0xFFFFFFFF},
    {0x24, 0, REFUSED, 0xFFFFFFFF},              // SXMRS
    {0x28, 0, 0, 0xFFFFFFFF},                    // MCMEM0
    {0x2C, 0, 0, 0xFFFFFFFF},
    {0x30, 0, 0, 0xFFFFFFFF},                    // MCATT0
    {0x34, 0, 0, 0xFFFFFFFF},
    {0x38, 0, 0, 0xFFFFFFFF},                    // MCIO0
    {0x3C, 0, 0, 0xFFFFFFFF},
    {0x40, 0x00220022, 0x00220022, 0xFFFFFFFF},  // MDMRS
    {0x48, REFUSED, 0x00800234, 0xFF800FFF},     // ARB_CNTL
    {0x4C, REFUSED, 0x55555555, 0xFFFFFFFF},     // BSCNTR0
    {0x50, REFUSED, 0x55555555, 0xFFFFFFFF},
    {0x54, REFUSED, 5, 0xF},                     // LCDBSCNTR
    {0x58, 0, 0, 0xFFFFFFFF},                    // MDMRSLP
    {0x5C, REFUSED, 0x55555555, 0xFFFFFFFF},
    {0x60, REFUSED, 0x55555555, 0xFFFFFFFF},
    {0x64, 0, 0, 0x313F},                        // SA1110
    {0x68, REFUSED, REFUSED, 0},
    {0x3FFC, REFUSED, REFUSED, 0},
};

std::optional<uint32_t> tryRead(SoC* soc, uint32_t pa)
{
    // The filler makes an access that reports success without storing a value show up as a
    // mismatch.
    uint32_t v = 0xDEADBEEF;
    if (!pxaTryAccess(soc, pa, 4, false, &v))
        return std::nullopt;
    return v;
}

bool tryWrite(SoC* soc, uint32_t pa, uint32_t v)
{
    return pxaTryAccess(soc, pa, 4, true, &v);
}

TEST(Z72MemCtrl, ResetValuesWritableBitsAndRefusedOffsetsPerRevision)
{
    // Revisions 0 and 1 share the resetG1 column and 2 takes resetG2. Each gets a fresh boot,
    // since the writes below destroy the reset values.
    for (uint8_t rev : {0, 1, 2}) {
        SCOPED_TRACE("rev " + std::to_string(rev));
        SoC* soc = pxaBoot(rev);
        for (const MemCtrlReg& r : kMemCtrlRegs) {
            SCOPED_TRACE("offset " + std::to_string(r.off));
            const std::optional<uint32_t> reset = rev == 2 ? r.resetG2 : r.resetG1;
            const uint32_t pa = PXA_MEM_CONTROLLER_BASE + r.off;
            // The reset value has to be read before the write of all ones replaces it.
            EXPECT_EQ(tryRead(soc, pa), reset);
            EXPECT_EQ(tryWrite(soc, pa, 0xFFFFFFFF), reset.has_value());
            if (reset) {
                EXPECT_EQ(tryRead(soc, pa), r.keeps);
            }
        }
        // BOOT_DEF reads the strapping on every revision and takes no write.
        EXPECT_EQ(tryRead(soc, PXA_MEM_CONTROLLER_BASE + 0x44), 9u);
        EXPECT_FALSE(tryWrite(soc, PXA_MEM_CONTROLLER_BASE + 0x44, 0));
    }
}

TEST(Z72MemCtrl, InternalMemoryControllerOnThePxa27xOnly)
{
    EXPECT_EQ(tryRead(pxaBoot(0), PXA270_IMC_BASE), REFUSED) << "no such block";
    SoC* soc = pxaBoot(2);
    EXPECT_EQ(tryRead(soc, PXA270_IMC_BASE), 0u);
    EXPECT_TRUE(tryWrite(soc, PXA270_IMC_BASE, 0xFFFFFFFF));
    EXPECT_EQ(tryRead(soc, PXA270_IMC_BASE), 0x00FF0FFFu) << "IMPMCR keeps its fields";
    // The word at offset 4 accepts a write but reads back zero, while the one at 8 refuses the
    // write outright.
    EXPECT_TRUE(tryWrite(soc, PXA270_IMC_BASE + 4, 0xFFFFFFFF));
    EXPECT_EQ(tryRead(soc, PXA270_IMC_BASE + 4), 0u);
    EXPECT_EQ(tryRead(soc, PXA270_IMC_BASE + 8), 0u) << "IMPMSR";
    EXPECT_FALSE(tryWrite(soc, PXA270_IMC_BASE + 8, 0));
    EXPECT_EQ(tryRead(soc, PXA270_IMC_BASE + 0xC), REFUSED) << "past the block";
}

TEST(Z72MemCtrl, PwmFieldsAtTheirWidthsInEveryBlock)
{
    SoC* soc = pxaBoot(2);
    const uint32_t bases[] = {PXA_PWM0_BASE, PXA_PWM1_BASE, PXA_PWM2_BASE, PXA_PWM3_BASE};
    // All blocks are written before any is read back, so a write that leaked into another block
    // could be caught by the second loop.
    for (uint32_t base : bases) {
        SCOPED_TRACE(std::to_string(base));
        EXPECT_EQ(tryRead(soc, base + 4), 0u);
        EXPECT_TRUE(tryWrite(soc, base + 0, 0xFF));
        // Adding the base varies the duty value by block. For PWM3 at 0x40C00010 the sum is
        // 0x40C01244, of which the low 11 bits, 0x244, are kept.
        EXPECT_TRUE(tryWrite(soc, base + 4, 0x1234 + base));
        EXPECT_TRUE(tryWrite(soc, base + 8, 0xFFFF));
        EXPECT_TRUE(tryWrite(soc, base + 0xC, 0xFFFF));
    }
    for (uint32_t base : bases) {
        SCOPED_TRACE(std::to_string(base));
        EXPECT_EQ(tryRead(soc, base + 0), 0x7Fu) << "PWMCR";
        EXPECT_EQ(tryRead(soc, base + 4), (0x1234 + base) & 0x7FF) << "PWMDCR, each block its own";
        EXPECT_EQ(tryRead(soc, base + 8), 0x3FFu) << "PWMPCR";
        // The fourth word took 0xFFFF above without complaint, yet nothing is stored.
        EXPECT_EQ(tryRead(soc, base + 0xC), 0u);
    }
    SoC* g1 = pxaBoot(0);
    EXPECT_EQ(tryRead(g1, PXA_PWM1_BASE + 4), 0u);
    EXPECT_EQ(tryRead(g1, PXA_PWM2_BASE), REFUSED) << "PWM2 is a PXA27x unit";
    EXPECT_EQ(tryRead(g1, PXA_PWM3_BASE), REFUSED);
}

TEST(Z72MemCtrl, WrongSizesFailWithTheirLines)
{
    SoC* soc = pxaBoot(2);
    uint16_t h = 0;
    uint8_t b = 0;
    // Capture starts after the boot so that the text holds only what these three accesses print.
    // The comparison is exact, covering wording, order and the full physical address.
    testing::internal::CaptureStderr();
    // These registers accept the same kind of access at 4 bytes in the tests above, so the size
    // alone is what makes them fail here.
    EXPECT_FALSE(pxaTryAccess(soc, PXA_MEM_CONTROLLER_BASE + 0x44, 2, false, &h));
    EXPECT_FALSE(pxaTryAccess(soc, PXA270_IMC_BASE, 1, true, &b));
    EXPECT_FALSE(pxaTryAccess(soc, PXA_PWM3_BASE + 4, 2, true, &h));
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "pxaMemCtrlrPrvClockMgrMemAccessF: Unexpected read of 2 bytes to 0x48000044\n"
              "pxaImcPrvMemAccessF: Unexpected write of 1 bytes to 0x58000000\n"
              "pxaPwmPrvMemAccessF: Unexpected write of 2 bytes to 0x40c00014\n");
}

}  // namespace
