// S3C24xx UARTs: the soc_UART interface over the three UART register files.
#pragma once

#include "soc_UART.h"

#include <cstdint>

inline constexpr uint32_t S3C24XX_UART0_BASE = 0x50000000;
inline constexpr uint32_t S3C24XX_UART1_BASE = 0x50004000;
inline constexpr uint32_t S3C24XX_UART2_BASE = 0x50008000;
inline constexpr uint32_t S3C24XX_UART_SIZE = 0x30;
