// The SD card driver guest (guest/sd_driver.c) on the PXA MMC host, its FIFO
// moved by the CPU or by DMA.
#include "sd_guest.h"

#include <gtest/gtest.h>

namespace {

class SdGuest : public testing::TestWithParam<SdGuestCase> {};

TEST_P(SdGuest, ImageHoldsExactlyWhatTheDriverWrote)
{
    // The stop line is looked for only in the cases with ORDER_STOP; the others must reach "sd
    // done" and exit with 0.
    expectSdDriverRun(GetParam(), "sd_driver", "Memory read of 4 bytes to PA 0x41100000 fails\n");
}

// ORDER_DMA_AFTER_CMD appears only together with ORDER_DMA, as it chooses when the DMA starts. The
// case names become part of the test names, so they must be unique and made of characters
// GoogleTest accepts.
INSTANTIATE_TEST_SUITE_P(
    NullBoard, SdGuest,
    testing::Values(SdGuestCase{"Cpu", NULL_PROGRAM_PXA25X, 0},
                    SdGuestCase{"CpuThenStop", NULL_PROGRAM_PXA25X, ORDER_STOP},
                    SdGuestCase{"DmaStartedFirst", NULL_PROGRAM_PXA25X, ORDER_DMA},
                    SdGuestCase{"DmaStartedAfterTheCommand", NULL_PROGRAM_PXA25X, ORDER_DMA | ORDER_DMA_AFTER_CMD},
                    SdGuestCase{"DmaThenStop", NULL_PROGRAM_PXA25X, ORDER_DMA | ORDER_STOP},
                    SdGuestCase{"DmaAfterTheCommandThenStop", NULL_PROGRAM_PXA25X,
                                ORDER_DMA | ORDER_DMA_AFTER_CMD | ORDER_STOP},
                    SdGuestCase{"DmaOnThePxa27x", NULL_PROGRAM_PXA27X, ORDER_DMA | ORDER_DMA_AFTER_CMD}),
    [](const testing::TestParamInfo<SdGuestCase>& info) { return std::string(info.param.name); });

}  // namespace
