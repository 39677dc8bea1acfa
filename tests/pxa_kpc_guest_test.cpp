// The PXA27x keypad controller's interrupt reaching a guest on the null
// board: a contact the board closes raises interrupt 4, the guest's handler
// reads the scan, and reading KPC drops the line.
#include "pxa270_KPC.h"
#include "pxa_harness.h"

#include <gtest/gtest.h>
#include <vector>

namespace {

TEST(PxaKpcGuest, KeyPressInterruptsTheGuest)
{
    SoC* soc = pxaBoot(2, "pxa_kpc_irq");
    constexpr uint32_t PRESS_AT = 2000;
    ASSERT_NE(pxaRunUntil(soc, 20000,
                          [&](uint32_t n) {
                              if (n == PRESS_AT)
                                  pxaKpcMatrixKeyChange(soc->kpc, 1, 2, true);
                              return pxaMailbox(soc, 0) == MAILBOX_DONE;
                          }),
              0u);
    const std::vector<uint32_t> expected = {
        1u << 4,     // ICIP: the keypad line
        0x04000012,  // KPAS: one key, row 1, column 2
        0x00000002,  // KPASMKP1: column 2's rows
        0x29C01800,  // KPC with the matrix interrupt
        0,           // ICIP once KPC was read
    };
    for (unsigned i = 0; i < expected.size(); i++)  // the results follow the done marker
        EXPECT_EQ(pxaMailbox(soc, 1 + i), expected[i]) << "mailbox word " << 1 + i;
}

}  // namespace
