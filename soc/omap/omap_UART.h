// OMAP UARTs: the serial port shared with the PXA family, in 2 KB blocks;
// UART1 and UART2 interrupt through level 2, UART3 through level 1.
#pragma once

#include "soc_UART.h"

#include <cstdint>

inline constexpr uint32_t OMAP_UART1_BASE = 0xFFFB0000;
inline constexpr uint32_t OMAP_UART2_BASE = 0xFFFB0800;
inline constexpr uint32_t OMAP_UART3_BASE = 0xFFFB9800;
inline constexpr uint32_t OMAP_UART_SIZE = 2048;
