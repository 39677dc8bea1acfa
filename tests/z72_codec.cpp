/*
 * Drives the codec through the controller's registers alone. The Try functions write a done bit to
 * GSR to clear it, make the window access, then test whether the bit came back, so a bit left by
 * an earlier access can't pass for success. The plain read and write wrap them and record a test
 * failure on refusal without stopping the test. The audio check uses the controller's FIFOs
 * directly and steps time only through the caller's tick.
 */
#include "z72_codec.h"

#include "pxa_AC97.h"
#include "pxa_harness.h"

#include <gtest/gtest.h>

namespace {
constexpr uint32_t GSR = 0x1C;
constexpr uint32_t GSR_SDONE = 1u << 18, GSR_CDONE = 1u << 19;
// A codec register sits at twice its number in the window, so 0x76 is reached at 0x200 + 0xEC =
// 0x2EC.
constexpr uint32_t CODEC_WINDOW = 0x200;
constexpr uint32_t POSR = 0x10, PCDR = 0x40, MCDR = 0x60;
constexpr uint32_t POSR_FIFO_ERROR = 0x10;
}  // namespace

bool z72CodecTryRead(SoC* soc, uint32_t reg, uint16_t* v)
{
    pxaWrite(soc, PXA_AC97_BASE + GSR, GSR_SDONE);
    pxaRead(soc, PXA_AC97_BASE + CODEC_WINDOW + 2 * reg);
    *v = uint16_t(pxaRead(soc, PXA_AC97_BASE + CODEC_WINDOW + 2 * reg));
    return pxaRead(soc, PXA_AC97_BASE + GSR) & GSR_SDONE;
}

uint16_t z72CodecRead(SoC* soc, uint32_t reg)
{
    uint16_t v = 0xDEAD;
    EXPECT_TRUE(z72CodecTryRead(soc, reg, &v)) << "codec register " << reg;
    return v;
}

bool z72CodecTryWrite(SoC* soc, uint32_t reg, uint16_t v)
{
    pxaWrite(soc, PXA_AC97_BASE + GSR, GSR_CDONE);
    pxaWrite(soc, PXA_AC97_BASE + CODEC_WINDOW + 2 * reg, v);
    return pxaRead(soc, PXA_AC97_BASE + GSR) & GSR_CDONE;
}

void z72CodecWrite(SoC* soc, uint32_t reg, uint16_t v)
{
    EXPECT_TRUE(z72CodecTryWrite(soc, reg, v)) << "codec register " << reg;
}

// Both playback and receive FIFOs must be empty on entry, or the tick counts below come out wrong.
void z72CodecExpectAudioSlotsDrainPlaybackAndRecordSilence(SoC* soc, const std::function<void()>& tick)
{
    pxaWrite(soc, PXA_AC97_BASE + PCDR, 0x1111);
    pxaWrite(soc, PXA_AC97_BASE + PCDR, 0x2222);
    tick();
    tick();
    EXPECT_EQ(pxaRead(soc, PXA_AC97_BASE + POSR) & POSR_FIFO_ERROR, 0u) << "no underrun yet";
    tick();
    EXPECT_EQ(pxaRead(soc, PXA_AC97_BASE + POSR) & POSR_FIFO_ERROR, POSR_FIFO_ERROR) << "the third tick found it empty";
    for (int i = 0; i < 3; i++) {
        EXPECT_EQ(pxaRead(soc, PXA_AC97_BASE + PCDR), 0u);
        EXPECT_EQ(pxaRead(soc, PXA_AC97_BASE + MCDR), 0u);
    }
    // A fourth read must be refused, which proves that a tick adds no more than one sample.
    uint32_t v;
    EXPECT_FALSE(pxaTryAccess(soc, PXA_AC97_BASE + PCDR, 4, false, &v)) << "three ticks, three samples";
}
