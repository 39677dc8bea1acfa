// S3C24xx USB device controller: the function and endpoint control registers
// of a controller that never sees a host.
#pragma once

#include "soc_DMA.h"
#include "soc_IC.h"

#include <cstdint>

inline constexpr uint32_t S3C24XX_USB_BASE = 0x52000000;
inline constexpr uint32_t S3C24XX_USB_SIZE = 0x270;

struct ArmMem;
struct S3C24xxUsb;

S3C24xxUsb* s3c24xxUsbInit(ArmMem* physMem, SocIc* ic, SocDma* dma);
