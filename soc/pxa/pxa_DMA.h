// PXA DMA controller: 32 channels paced by the request lines of the units.
// The request numbers below are what a unit passes to socDmaExternalReq and
// the index of the DRCMR register that maps the request to a channel.
#pragma once

#include "soc_DMA.h"

#include <cstdint>

// Base of the register window that socDmaInit registers on the bus. The access handler subtracts
// it from the physical address, so 0x40000104 becomes offset 0x104, the DRCMR register of request
// 1.
inline constexpr uint32_t PXA_DMA_BASE = 0x40000000;
// The window must reach past 0x1000, because the registers for requests 64 and up start at offset
// 0x1100. Offsets in it that hold no register make the access fail.
inline constexpr uint32_t PXA_DMA_SIZE = 0x2000;

// Numbers with two names belong to different units on different revisions.
inline constexpr uint8_t DMA_CMR_DREQ_0 = 0;
inline constexpr uint8_t DMA_CMR_DREQ_1 = 1;
inline constexpr uint8_t DMA_CMR_I2S_RX = 2;
inline constexpr uint8_t DMA_CMR_I2S_TX = 3;
// Receive and transmit have separate numbers, hence separate lines and DRCMR registers, so a
// driver can map each direction to its own channel.
inline constexpr uint8_t DMA_CMR_BTUART_RX = 4;
inline constexpr uint8_t DMA_CMR_BTUART_TX = 5;
inline constexpr uint8_t DMA_CMR_FFUART_RX = 6;
inline constexpr uint8_t DMA_CMR_FFUART_TX = 7;
inline constexpr uint8_t DMA_CMR_AC97_MIC = 8;
inline constexpr uint8_t DMA_CMR_AC97_MODEM_RX = 9;
inline constexpr uint8_t DMA_CMR_AC97_MODEM_TX = 10;
inline constexpr uint8_t DMA_CMR_AC97_AUDIO_RX = 11;
inline constexpr uint8_t DMA_CMR_AC97_AUDIO_TX = 12;
inline constexpr uint8_t DMA_CMR_SSP_RX = 13;
inline constexpr uint8_t DMA_CMR_SSP_TX = 14;
// Both names for 15 select the same line level and the same DRCMR register, at 0x100 + 4 * 15 =
// 0x13C. They can't both be case labels in one switch.
inline constexpr uint8_t DMA_CMR_NSSP_RX = 15;  // PXA25x, PXA26x
inline constexpr uint8_t DMA_CMR_SSP2_RX = 15;  // PXA27x
inline constexpr uint8_t DMA_CMR_NSSP_TX = 16;
inline constexpr uint8_t DMA_CMR_SSP2_TX = 16;
inline constexpr uint8_t DMA_CMR_FICP_RX = 17;
inline constexpr uint8_t DMA_CMR_FICP_TX = 18;
inline constexpr uint8_t DMA_CMR_STUART_RX = 19;
inline constexpr uint8_t DMA_CMR_STUART_TX = 20;
inline constexpr uint8_t DMA_CMR_MMC_RX = 21;
inline constexpr uint8_t DMA_CMR_MMC_TX = 22;
inline constexpr uint8_t DMA_CMR_ASSP_RX = 23;  // PXA26x
inline constexpr uint8_t DMA_CMR_ASSP_TX = 24;  // PXA26x
inline constexpr uint8_t DMA_CMR_USB_EP0 = 24;  // PXA27x

// USB endpoints of the PXA25x.
inline constexpr uint8_t DMA_CMR_USB_EP1_TX = 25;
// The number is 24 plus the endpoint: endpoint 2 gives 26 and endpoint 14 gives 38. Endpoints 5
// and 10 have no name here, which leaves 29 and 34 out of this group.
inline constexpr uint8_t DMA_CMR_USB_EP2_RX = 26;
inline constexpr uint8_t DMA_CMR_USB_EP3_TX = 27;
inline constexpr uint8_t DMA_CMR_USB_EP4_RX = 28;
inline constexpr uint8_t DMA_CMR_USB_EP6_TX = 30;
inline constexpr uint8_t DMA_CMR_USB_EP7_RX = 31;
inline constexpr uint8_t DMA_CMR_USB_EP8_TX = 32;
inline constexpr uint8_t DMA_CMR_USB_EP9_RX = 33;
inline constexpr uint8_t DMA_CMR_USB_EP11_TX = 35;
inline constexpr uint8_t DMA_CMR_USB_EP12_RX = 36;
inline constexpr uint8_t DMA_CMR_USB_EP13_TX = 37;
inline constexpr uint8_t DMA_CMR_USB_EP14_RX = 38;

// USB endpoints of the PXA27x, in letter order (there is no O).
inline constexpr uint8_t DMA_CMR_USB_EPA = 25;
inline constexpr uint8_t DMA_CMR_USB_EPB = 26;
inline constexpr uint8_t DMA_CMR_USB_EPC = 27;
inline constexpr uint8_t DMA_CMR_USB_EPD = 28;
inline constexpr uint8_t DMA_CMR_USB_EPE = 29;
inline constexpr uint8_t DMA_CMR_USB_EPF = 30;
inline constexpr uint8_t DMA_CMR_USB_EPG = 31;
inline constexpr uint8_t DMA_CMR_USB_EPH = 32;
inline constexpr uint8_t DMA_CMR_USB_EPI = 33;
inline constexpr uint8_t DMA_CMR_USB_EPJ = 34;
inline constexpr uint8_t DMA_CMR_USB_EPK = 35;
inline constexpr uint8_t DMA_CMR_USB_EPL = 36;
inline constexpr uint8_t DMA_CMR_USB_EPM = 37;
inline constexpr uint8_t DMA_CMR_USB_EPN = 38;
// P follows N directly, 38 then 39, so the letters fill 25 to 47 without a gap.
inline constexpr uint8_t DMA_CMR_USB_EPP = 39;
inline constexpr uint8_t DMA_CMR_USB_EPQ = 40;
inline constexpr uint8_t DMA_CMR_USB_EPR = 41;
inline constexpr uint8_t DMA_CMR_USB_EPS = 42;
inline constexpr uint8_t DMA_CMR_USB_EPT = 43;
inline constexpr uint8_t DMA_CMR_USB_EPU = 44;
inline constexpr uint8_t DMA_CMR_USB_EPV = 45;
inline constexpr uint8_t DMA_CMR_USB_EPW = 46;
inline constexpr uint8_t DMA_CMR_USB_EPX = 47;

// MSL ports, in RX/TX pairs.
inline constexpr uint8_t DMA_CMR_MSL_1_RX = 48;
// Port n receives on 46 + 2n and transmits on 47 + 2n, so port 7 has 60 and 61.
inline constexpr uint8_t DMA_CMR_MSL_1_TX = 49;
inline constexpr uint8_t DMA_CMR_MSL_2_RX = 50;
inline constexpr uint8_t DMA_CMR_MSL_2_TX = 51;
inline constexpr uint8_t DMA_CMR_MSL_3_RX = 52;
inline constexpr uint8_t DMA_CMR_MSL_3_TX = 53;
inline constexpr uint8_t DMA_CMR_MSL_4_RX = 54;
inline constexpr uint8_t DMA_CMR_MSL_4_TX = 55;
inline constexpr uint8_t DMA_CMR_MSL_5_RX = 56;
inline constexpr uint8_t DMA_CMR_MSL_5_TX = 57;
inline constexpr uint8_t DMA_CMR_MSL_6_RX = 58;
inline constexpr uint8_t DMA_CMR_MSL_6_TX = 59;
inline constexpr uint8_t DMA_CMR_MSL_7_RX = 60;
inline constexpr uint8_t DMA_CMR_MSL_7_TX = 61;

inline constexpr uint8_t DMA_CMR_USIM_RX = 62;
inline constexpr uint8_t DMA_CMR_USIM_TX = 63;
// The DRCMR registers split here: request 63 is at offset 0x1FC, request 64 at 0x1100.
inline constexpr uint8_t DMA_CMR_MS_RX = 64;
inline constexpr uint8_t DMA_CMR_MS_TX = 65;
inline constexpr uint8_t DMA_CMR_SSP3_RX = 66;
inline constexpr uint8_t DMA_CMR_SSP3_TX = 67;
inline constexpr uint8_t DMA_CMR_QCIF_RX_0 = 68;
inline constexpr uint8_t DMA_CMR_QCIF_RX_1 = 69;
inline constexpr uint8_t DMA_CMR_QCIF_RX_2 = 70;
// 71 to 73 have no name but still have DRCMR registers. This one is at 0x1100 + 4 * 10 = 0x1128.
inline constexpr uint8_t DMA_CMR_DREQ_2 = 74;

// One more than the highest request number. It sizes the DRCMR and line level arrays, and
// socDmaExternalReq stops the emulation for a number at or above it. It must agree with the
// register decoding, which ends the mapped registers at request 74.
inline constexpr unsigned PXA_DMA_NUM_REQUESTS = 75;
