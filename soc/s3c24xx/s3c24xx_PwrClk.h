// S3C24xx clock and power manager: PLLs, clock gating, slow mode, dividers.
#pragma once

#include <cstdint>

inline constexpr uint32_t S3C24XX_CLOCK_PWR_MGR_BASE = 0x4C000000;
inline constexpr uint32_t S3C24XX_CLOCK_PWR_MGR_SIZE = 0x1C;

struct ArmMem;
struct S3C24xxPwrClk;

S3C24xxPwrClk* s3c24xxPwrClkInit(ArmMem* physMem);
