// S3C24xx memory controller: bus widths, bank timings, SDRAM refresh and mode.
#pragma once

#include <cstdint>

inline constexpr uint32_t S3C24XX_MEM_CTRL_BASE = 0x48000000;
inline constexpr uint32_t S3C24XX_MEM_CTRL_SIZE = 0x34;

struct ArmMem;
struct S3C24xxMemCtrl;

S3C24xxMemCtrl* s3c24xxMemCtrlInit(ArmMem* physMem);
