// OMAP system DMA: nine channels that copy elements between guest addresses,
// a whole block at once or an element or frame per peripheral request.
#pragma once

#include "soc_DMA.h"

#include <cstdint>

inline constexpr uint32_t OMAP_DMA_BASE = 0xFFFEDC00;  // global control
inline constexpr uint32_t OMAP_DMA_SIZE = 4;
inline constexpr uint32_t OMAP_DMA_CHS_BASE = 0xFFFED800;  // 0x40 bytes per channel
inline constexpr uint32_t OMAP_DMA_CHS_SIZE = 0x300;

// The request lines the units drive with socDmaExternalReq, as a channel's
// synchronisation field names them; 0 there means not synchronised.
inline constexpr uint8_t DMA_REQ_MCSI_1_TX = 1;
inline constexpr uint8_t DMA_REQ_MCSI_1_RX = 2;
inline constexpr uint8_t DMA_REQ_I2C_RX = 3;
inline constexpr uint8_t DMA_REQ_I2C_TX = 4;
inline constexpr uint8_t DMA_REQ_EXT_0 = 5;
inline constexpr uint8_t DMA_REQ_EXT_1 = 6;
inline constexpr uint8_t DMA_REQ_uWIRE_TX = 7;
inline constexpr uint8_t DMA_REQ_McBSP_1_TX = 8;
inline constexpr uint8_t DMA_REQ_McBSP_1_RX = 9;
inline constexpr uint8_t DMA_REQ_McBSP_3_TX = 10;
inline constexpr uint8_t DMA_REQ_McBSP_3_RX = 11;
inline constexpr uint8_t DMA_REQ_UART_1_TX = 12;
inline constexpr uint8_t DMA_REQ_UART_1_RX = 13;
inline constexpr uint8_t DMA_REQ_UART_2_TX = 14;
inline constexpr uint8_t DMA_REQ_UART_2_RX = 15;
inline constexpr uint8_t DMA_REQ_McBSP_2_TX = 16;
inline constexpr uint8_t DMA_REQ_McBSP_2_RX = 17;
inline constexpr uint8_t DMA_REQ_UART_3_TX = 18;
inline constexpr uint8_t DMA_REQ_UART_3_RX = 19;
inline constexpr uint8_t DMA_REQ_CAMERA_RX = 20;
inline constexpr uint8_t DMA_REQ_MMC_TX = 21;
inline constexpr uint8_t DMA_REQ_MMC_RX = 22;
inline constexpr uint8_t DMA_REQ_USB_FUNC_RX_0 = 26;
inline constexpr uint8_t DMA_REQ_USB_FUNC_RX_1 = 27;
inline constexpr uint8_t DMA_REQ_USB_FUNC_RX_2 = 28;
inline constexpr uint8_t DMA_REQ_USB_FUNC_TX_0 = 29;
inline constexpr uint8_t DMA_REQ_USB_FUNC_TX_1 = 30;
inline constexpr uint8_t DMA_REQ_USB_FUNC_TX_2 = 31;
