// S3C24xx GPIO unit: the soc_GPIO interface over ports A-H and J, the four
// special status inputs and the external interrupts EINT0-23.
//
// Pin numbers: port A pins 0-24 as 0-24; port B to H and J (banks 0-7) as
// 32 + 16 x bank + pin; the status inputs as 160-163 (GSTATUS0 bits 0-3).
#pragma once

#include "soc_GPIO.h"

#include <cstdint>

inline constexpr uint32_t S3C24XX_GPIO_BASE = 0x56000000;
inline constexpr uint32_t S3C24XX_GPIO_SIZE = 256;

inline constexpr uint8_t S3C24XX_GPIO_BANK_START = 32;
inline constexpr uint8_t S3C24XX_GPIO_SPECIAL_START = 160;

// GPIO number of pin `pin` of port B (bank 0) to J (bank 7).
constexpr uint8_t s3c24xxGpioNum(unsigned bank, unsigned pin)
{
    return uint8_t(S3C24XX_GPIO_BANK_START + 16 * bank + pin);
}
