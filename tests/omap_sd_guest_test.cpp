// The OMAP SD card driver guest (guest/omap_sd_driver.c) on the OMAP MMC
// host, MMC_DATA moved by the CPU or by DMA, through the real entry of the
// OMAP test program with an SD image.
#include "sd_guest.h"

#include <gtest/gtest.h>

namespace {

class OmapSdGuest : public testing::TestWithParam<SdGuestCase> {};

TEST_P(OmapSdGuest, ImageHoldsExactlyWhatTheDriverWrote)
{
    expectSdDriverRun(GetParam(), "omap_sd_driver", "Memory write of 2 bytes to PA 0xfffb783c fails\n");
}

INSTANTIATE_TEST_SUITE_P(
    NullBoard, OmapSdGuest,
    testing::Values(SdGuestCase{"Cpu", NULL_PROGRAM_OMAP, 0}, SdGuestCase{"CpuThenStop", NULL_PROGRAM_OMAP, ORDER_STOP},
                    SdGuestCase{"DmaStartedFirst", NULL_PROGRAM_OMAP, ORDER_DMA},
                    SdGuestCase{"DmaStartedAfterTheCommand", NULL_PROGRAM_OMAP, ORDER_DMA | ORDER_DMA_AFTER_CMD},
                    SdGuestCase{"DmaThenStop", NULL_PROGRAM_OMAP, ORDER_DMA | ORDER_STOP}),
    [](const testing::TestParamInfo<SdGuestCase>& info) { return std::string(info.param.name); });

}  // namespace
