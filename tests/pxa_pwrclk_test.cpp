// The PXA power and clock manager: its two register blocks and, through a
// guest, coprocessors 14 and 7.
#include "pxa_PwrClk.h"
#include "child.h"
#include "pxa_harness.h"

#include <gtest/gtest.h>
#include <iterator>
#include <string>

namespace {

// The thirteen words at offsets 0 to 0x30 are first checked against their reset values, then
// overwritten and read back as plain storage. The word just above them, at 0x34, takes a write but
// keeps reading 0.
TEST(PxaPwrClk, PowerManagerStartsFromAHardwareResetAndStoresWrites)
{
    SoC* soc = pxaBoot(0);
    // Entry i belongs to offset 4 * i: 0x20 is expected at offset 4, and the closing 1 at offset
    // 0x30.
    const uint32_t reset[] = {0, 0x20, 0, 3, 3, 3, 0, 0, 0, 0, 0, 0, 1};
    for (unsigned i = 0; i < std::size(reset); i++)
        EXPECT_EQ(pxaRead(soc, PXA_POWER_MANAGER_BASE + 4 * i), reset[i]) << "offset " << 4 * i;
    // Each register gets its own value, and all are written before the first is read back, so two
    // offsets sharing storage would show up as a mismatch.
    for (unsigned i = 0; i < std::size(reset); i++)
        pxaWrite(soc, PXA_POWER_MANAGER_BASE + 4 * i, 0xA5000000 + i);
    for (unsigned i = 0; i < std::size(reset); i++)
        EXPECT_EQ(pxaRead(soc, PXA_POWER_MANAGER_BASE + 4 * i), 0xA5000000 + i) << "plain storage, offset " << 4 * i;
    pxaWrite(soc, PXA_POWER_MANAGER_BASE + 0x34, 1);
    EXPECT_EQ(pxaRead(soc, PXA_POWER_MANAGER_BASE + 0x34), 0u);
}

TEST(PxaPwrClk, WrongSizesAreRefusedWithTheirLines)
{
    SoC* soc = pxaBoot(0);
    uint16_t h = 0;
    testing::internal::CaptureStderr();
    // One halfword access per block, a read in one and a write in the other, so that both forms of
    // the message are compared.
    EXPECT_FALSE(pxaTryAccess(soc, PXA_CLOCK_MANAGER_BASE, 2, false, &h));
    EXPECT_FALSE(pxaTryAccess(soc, PXA_POWER_MANAGER_BASE + 0x30, 2, true, &h));
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "pxaPwrClkPrvClockMgrMemAccessF: Unexpected read of 2 bytes to 0x41300000\n"
              "pxaPwrClkPrvPowerMgrMemAccessF: Unexpected write of 2 bytes to 0x40f00030\n");
}

TEST(PxaPwrClk, GuestReadsClocksAndTalksToCoprocessors14And7)
{
    for (uint8_t rev : {0, 2}) {
        SCOPED_TRACE("rev " + std::to_string(rev));
        SoC* soc = pxaBoot(rev, "pxa_pwrclk");
        testing::internal::CaptureStderr();
        ASSERT_NE(pxaRunGuest(soc, 10000), 0u);
        const std::string err = testing::internal::GetCapturedStderr();
        const uint32_t expected[] = {
            0x122, 0x179EF, 3, 3, 0, 0x161,  // CCCR, CKEN, OSCC, OSCC after a write, 0x0C, CCCR written
            1, 0x20, 0x12345678, 0,          // RCSR, PSSR, PSPR written, 0x34
            1, 0, 0,                         // cp14 c7 (turbo), c6, c10
            0,                               // cp7 c4
            0,                               // cp14 c7 after turbo off
            5,                               // undefined instructions
        };
        // Entry i is compared with mailbox word 1 + i, so the sixteen entries cover words 1 to 16
        // and word 0 is left out.
        for (unsigned i = 0; i < std::size(expected); i++)
            EXPECT_EQ(pxaMailbox(soc, 1 + i), expected[i]) << "mailbox word " << 1 + i;
        EXPECT_EQ(countOf(err, "Set speed mode (CCCR + cp14 reg6) to 0x00000161 0x00000003\n"), 1u) << err;
        EXPECT_EQ(countOf(err, "Someone tried to set processor power mode (cp14 reg7) to 0x00000003\n"), 1u) << err;
        // The prefix also matches the power mode line counted above, so a total of 1 means that
        // mode 3 was reported and nothing else was.
        EXPECT_EQ(countOf(err, "Someone tried"), 1u) << "idle (1) is not worth a note";
        EXPECT_EQ(countOf(err, "Set speed mode"), 1u) << "no frequency change, no note";
    }
}

}  // namespace
