// The PXA25x DSP accumulator from a guest on the null board, registered by
// socInit, and the media-coprocessor forms the PXA25x lacks.
#include "pxa_harness.h"

#include <gtest/gtest.h>
#include <vector>

namespace {

TEST(Pxa255DspGuest, AccumulatorFromTheGuest)
{
    SoC* soc = pxaBoot(0, "pxa_dsp");
    ASSERT_NE(pxaRunGuest(soc, 10000), 0u);
    const std::vector<uint32_t> expected = {
        0x12345678, 0x9A,  // MAR keeps bits 32-39 only
        0xFFFFFFFF, 0xFF,  // MIA 1 x -1
        0x80000000, 0,     // MIAPH
        29, 0,             // MIATB + MIABT
        4,                 // undefined forms
    };
    for (unsigned i = 0; i < expected.size(); i++)  // the results follow the done marker
        EXPECT_EQ(pxaMailbox(soc, 1 + i), expected[i]) << "mailbox word " << 1 + i;
}

}  // namespace
