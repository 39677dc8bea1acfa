// The PXA27x media coprocessor from a guest on the null board, registered
// by socInit: transfers, loads and stores to RAM and the internal SRAM, the
// control-register forms and a literal load.
#include "pxa_harness.h"

#include <gtest/gtest.h>
#include <vector>

namespace {

TEST(Pxa270WmmxGuest, TransfersLoadsAndStores)
{
    SoC* soc = pxaBoot(2, "pxa_wmmx_ls");
    ASSERT_NE(pxaRunGuest(soc, 10000), 0u);
    const std::vector<uint32_t> expected = {
        0x69051000,                          // wCID
        0x89ABCDEF, 0x01234567,              // TMCRR, TMRRC
        0x11, 0,                             // WLDRB [SRAM + 1]
        0x1312, 0,                           // WLDRH [SRAM + 2]
        0x17161514, 0,                       // WLDRW [SRAM + 4]
        0x13121110, 0x17161514,              // WLDRD [SRAM]
        12,                                  // the base after write-back
        0x89ABCDEF, 0x01234567, 0,           // WSTRD, post-indexed
        0x17161514,                          // WSTRW, pre-indexed
        0x00111312,                          // WSTRH, WSTRB
        0xDEADBEEF, 0xFEEDFACE,              // WLDRD of a literal
        0x16151413, 0xABCDEF17,              // WALIGNR0 after WLDRW wCGR0 = 3
        0x69051000,                          // WSTRW wCID
        0xFFFFFFA5,                          // TEXTRMSB #3
        0xA5A5A5A5, 0xA5A57FFF,              // TBCSTB, then TINSRH #2
        0xDF,                                // TMOVMSKB
        3,                                   // undefined forms
    };
    for (unsigned i = 0; i < expected.size(); i++)  // the results follow the done marker
        EXPECT_EQ(pxaMailbox(soc, 1 + i), expected[i]) << "mailbox word " << 1 + i;
}

}  // namespace
