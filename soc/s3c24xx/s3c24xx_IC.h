// S3C24xx interrupt controller: the source numbers of the S3C2410 and S3C2440
// units. Numbers from S3C24XX_SUB_INTS_START on are sub-sources, which the
// controller folds into the main source they share.
#pragma once

#include "soc_IC.h"

#include <cstdint>

// Numbers below 32 are bit positions in SRCPND, INTMOD and INTMSK, so a value here picks the
// hardware bit and also the rank: among unmasked IRQ candidates the lowest number is latched
// first.
inline constexpr uint32_t S3C24XX_IC_BASE = 0x4A000000;
inline constexpr uint32_t S3C24XX_IC_SIZE = 0x20;

// EINT0 to EINT3 must stay consecutive, since the GPIO unit raises them as this number plus 0 to
// 3.
inline constexpr uint8_t S3C24XX_I_EINT0 = 0;
inline constexpr uint8_t S3C24XX_I_EINT1 = 1;
inline constexpr uint8_t S3C24XX_I_EINT2 = 2;
inline constexpr uint8_t S3C24XX_I_EINT3 = 3;
inline constexpr uint8_t S3C24XX_I_EINT4_7 = 4;
inline constexpr uint8_t S3C24XX_I_EINT8_23 = 5;
inline constexpr uint8_t S3C2440_I_CAMERA = 6;
inline constexpr uint8_t S3C24XX_I_BATT_FAULT = 7;
inline constexpr uint8_t S3C24XX_I_TICK = 8;
// Shares bit 9 with the S3C2440 source below. On the S3C2410 it is raised directly; on the S3C2440
// bit 9 is rebuilt from sub-sources 45 and 46, so a direct raise is lost.
inline constexpr uint8_t S3C2410_I_WDT = 9;
inline constexpr uint8_t S3C2440_I_WDT_AC97 = 9;
inline constexpr uint8_t S3C24XX_I_TIMER0 = 10;
inline constexpr uint8_t S3C24XX_I_TIMER1 = 11;
inline constexpr uint8_t S3C24XX_I_TIMER2 = 12;
inline constexpr uint8_t S3C24XX_I_TIMER3 = 13;
inline constexpr uint8_t S3C24XX_I_TIMER4 = 14;
inline constexpr uint8_t S3C24XX_I_UART2 = 15;
inline constexpr uint8_t S3C24XX_I_LCD = 16;
inline constexpr uint8_t S3C24XX_I_DMA0 = 17;
inline constexpr uint8_t S3C24XX_I_DMA1 = 18;
inline constexpr uint8_t S3C24XX_I_DMA2 = 19;
inline constexpr uint8_t S3C24XX_I_DMA3 = 20;
inline constexpr uint8_t S3C24XX_I_SDIO = 21;
inline constexpr uint8_t S3C24XX_I_SPI0 = 22;
inline constexpr uint8_t S3C24XX_I_UART1 = 23;
inline constexpr uint8_t S3C2440_I_NAND = 24;
inline constexpr uint8_t S3C24XX_I_USB_DEV = 25;
inline constexpr uint8_t S3C24XX_I_USB_HOST = 26;
inline constexpr uint8_t S3C24XX_I_I2C = 27;
inline constexpr uint8_t S3C24XX_I_UART0 = 28;
inline constexpr uint8_t S3C24XX_I_SPI1 = 29;
inline constexpr uint8_t S3C24XX_I_RTC = 30;
inline constexpr uint8_t S3C24XX_I_ADC_TC = 31;

// Subtracting this gives the SUBSRCPND bit: S3C24XX_I_ADC, 42, is bit 10 (0x0400), which lies in
// fold mask 0x0600 and so shows as main source 31 while INTSUBMSK leaves it unmasked.
inline constexpr uint8_t S3C24XX_SUB_INTS_START = 32;
inline constexpr uint8_t S3C24XX_I_UART0_RX = 32;
inline constexpr uint8_t S3C24XX_I_UART0_TX = 33;
inline constexpr uint8_t S3C24XX_I_UART0_ERR = 34;
inline constexpr uint8_t S3C24XX_I_UART1_RX = 35;
inline constexpr uint8_t S3C24XX_I_UART1_TX = 36;
inline constexpr uint8_t S3C24XX_I_UART1_ERR = 37;
inline constexpr uint8_t S3C24XX_I_UART2_RX = 38;
inline constexpr uint8_t S3C24XX_I_UART2_TX = 39;
inline constexpr uint8_t S3C24XX_I_UART2_ERR = 40;
inline constexpr uint8_t S3C24XX_I_TC = 41;
inline constexpr uint8_t S3C24XX_I_ADC = 42;
// Bits 11 and 12 fold into source 6 on the S3C2440 alone; on the S3C2410 they would pend without
// reaching a main source.
inline constexpr uint8_t S3C2440_I_CAM_C = 43;
inline constexpr uint8_t S3C2440_I_CAM_P = 44;
inline constexpr uint8_t S3C2440_I_WDT = 45;
inline constexpr uint8_t S3C2440_I_AC97 = 46;
