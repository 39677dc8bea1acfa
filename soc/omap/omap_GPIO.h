// OMAP GPIO unit: the soc_GPIO interface over three banks of 16 pins: the
// shared GPIO pins 0-15, the MPUIO pins 16-31 and the keyboard lines 32-47
// (columns 32-39, rows 40-47), whose registers sit in the MPUIO block.
#pragma once

#include "soc_GPIO.h"

#include <cstdint>

inline constexpr uint32_t OMAP_SHARED_GPIO_BASE = 0xFFFCE000;
inline constexpr uint32_t OMAP_SHARED_GPIO_SIZE = 256;
inline constexpr uint32_t OMAP_MPUIO_BASE = 0xFFFB5000;
inline constexpr uint32_t OMAP_MPUIO_SIZE = 256;

inline constexpr uint8_t OMAP_GPIO_MPUIO_FIRST = 16;
inline constexpr uint8_t OMAP_GPIO_KBD_COL_FIRST = 32;
inline constexpr uint8_t OMAP_GPIO_KBD_ROW_FIRST = 40;
inline constexpr uint8_t OMAP_GPIO_NUM = 48;
