// PXA UARTs: FFUART, BTUART, STUART and, on the PXA25x and PXA26x, HWUART.
#pragma once

#include "soc_UART.h"

#include <cstdint>

inline constexpr uint32_t PXA_FFUART_BASE = 0x40100000;
inline constexpr uint32_t PXA_BTUART_BASE = 0x40200000;
inline constexpr uint32_t PXA_STUART_BASE = 0x40700000;
inline constexpr uint32_t PXA_HWUART_BASE = 0x41600000;
inline constexpr uint32_t PXA_UART_SIZE = 0x00010000;
