// PXA interrupt controller: the source numbers of the PXA units.
#pragma once

#include "soc_IC.h"

#include <cstdint>

// The controller's access handler subtracts this base to get a register offset, so 0x40D000A0
// becomes 0xA0, which is ICMR2.
inline constexpr uint32_t PXA_IC_BASE = 0x40D00000;
// The window is wider than the register set, whose last word sits at 0xCC; the handler refuses
// accesses beyond it.
inline constexpr uint32_t PXA_IC_SIZE = 0x00010000;

// Numbers with two names belong to different units on different revisions.
inline constexpr uint8_t PXA_I_SSP3 = 0;
inline constexpr uint8_t PXA_I_MSL = 1;
inline constexpr uint8_t PXA_I_USBH2 = 2;
inline constexpr uint8_t PXA_I_USBH1 = 3;
inline constexpr uint8_t PXA_I_KEYPAD = 4;
inline constexpr uint8_t PXA_I_MS = 5;
inline constexpr uint8_t PXA_I_PWR_I2C = 6;
inline constexpr uint8_t PXA_I_HWUART = 7;
// Both names for 7 drive the same ICPR bit, and socIcInt stores the last level given without
// ORing, so two units sharing a number would overwrite each other's line.
inline constexpr uint8_t PXA_I_TIMR4_11 = 7;
inline constexpr uint8_t PXA_I_GPIO_0 = 8;
inline constexpr uint8_t PXA_I_GPIO_1 = 9;
inline constexpr uint8_t PXA_I_GPIO_all = 10;
inline constexpr uint8_t PXA_I_USB = 11;
inline constexpr uint8_t PXA_I_PMU = 12;
inline constexpr uint8_t PXA_I_I2S = 13;
inline constexpr uint8_t PXA_I_AC97 = 14;
inline constexpr uint8_t PXA_I_ASSP = 15;
inline constexpr uint8_t PXA_I_USIM = 15;
inline constexpr uint8_t PXA_I_NSSP = 16;
inline constexpr uint8_t PXA_I_SSP2 = 16;
inline constexpr uint8_t PXA_I_LCD = 17;
inline constexpr uint8_t PXA_I_I2C = 18;
inline constexpr uint8_t PXA_I_ICP = 19;
inline constexpr uint8_t PXA_I_STUART = 20;
inline constexpr uint8_t PXA_I_BTUART = 21;
inline constexpr uint8_t PXA_I_FFUART = 22;
inline constexpr uint8_t PXA_I_MMC = 23;
inline constexpr uint8_t PXA_I_SSP = 24;
inline constexpr uint8_t PXA_I_DMA = 25;
inline constexpr uint8_t PXA_I_TIMR0 = 26;
inline constexpr uint8_t PXA_I_TIMR1 = 27;
inline constexpr uint8_t PXA_I_TIMR2 = 28;
inline constexpr uint8_t PXA_I_TIMR3 = 29;
inline constexpr uint8_t PXA_I_RTC_HZ = 30;
inline constexpr uint8_t PXA_I_RTC_ALM = 31;
// Numbers from 32 up fall in the second bank: 33 is word 1, bit 1, masked through ICMR2, which the
// guest reaches only on the PXA27x.
inline constexpr uint8_t PXA_I_CIF = 33;
