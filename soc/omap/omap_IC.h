// OMAP interrupt controller: the source numbers of the OMAP units. Level 1
// has sources 0-31 and drives the CPU; level 2 has sources 32-63 and feeds
// level-1 source 0.
#pragma once

#include "socClock.h"
#include "soc_IC.h"

#include <cstdint>

// These constants name where the two register blocks sit and which source each unit raises, and
// the inline helper builds an event interrupt from two calls of socIcInt. A unit passes a single
// flat number from 0 to 63; socIcInt picks the level by comparing it with OMAP_LV2_MIN and takes
// the remainder by 32 as the bit in that level's registers. Number 36, for instance, is bit 4 of
// level 2.
inline constexpr uint32_t OMAP_IC_LV1_BASE = 0xFFFECB00;
inline constexpr uint32_t OMAP_IC_LV2_BASE = 0xFFFE0000;
// The register decoder uses this size minus one as an offset mask, so it has to stay a power of
// two and reach past the last register at 0x9C.
inline constexpr uint32_t OMAP_IC_SIZE = 256;

// The run loop's wake-up for the units it leaves out while idle: every
// change of the controller's state may make a repeated report act.
void omapIcSetWake(SocIc* ic, SocWake wake);

inline constexpr uint8_t OMAP_LV1_MIN = 0;
inline constexpr uint8_t OMAP_LV1_MAX = 31;
inline constexpr uint8_t OMAP_LV2_MIN = 32;
// socIcInt stops the emulation for a number above this one.
inline constexpr uint8_t OMAP_LV2_MAX = 63;
constexpr uint8_t OMAP_LV1_IRQ(uint8_t x) { return x; }
// The argument is not range-checked: 31 gives 63, the last valid source, while 32 would give 64,
// which socIcInt rejects.
constexpr uint8_t OMAP_LV2_IRQ(uint8_t x) { return uint8_t(OMAP_LV2_MIN + x); }

// Level 2 reports its IRQ output here through socIcInt itself; since this number belongs to level
// 1, that nested call goes no deeper.
inline constexpr uint8_t OMAP_I_LEVEL_2 = OMAP_LV1_IRQ(0);
inline constexpr uint8_t OMAP_I_CAMERA = OMAP_LV1_IRQ(1);
// The number does not make it an FIQ: bit 0 of the source's ILR decides the routing.
inline constexpr uint8_t OMAP_I_EXT_FIQ = OMAP_LV1_IRQ(3);
inline constexpr uint8_t OMAP_I_McBSP_2_TX = OMAP_LV1_IRQ(4);
inline constexpr uint8_t OMAP_I_McBSP_2_RX = OMAP_LV1_IRQ(5);
inline constexpr uint8_t OMAP_I_DSP_MMU_ABT = OMAP_LV1_IRQ(7);
inline constexpr uint8_t OMAP_I_HOST_INT = OMAP_LV1_IRQ(8);
inline constexpr uint8_t OMAP_I_ABORT = OMAP_LV1_IRQ(9);
inline constexpr uint8_t OMAP_I_DSP_MAILBOX_1 = OMAP_LV1_IRQ(10);
inline constexpr uint8_t OMAP_I_DSP_MAILBOX_2 = OMAP_LV1_IRQ(11);
inline constexpr uint8_t OMAP_I_TIBP_BR_PRIV = OMAP_LV1_IRQ(13);
inline constexpr uint8_t OMAP_I_GPIO = OMAP_LV1_IRQ(14);
inline constexpr uint8_t OMAP_I_UART3 = OMAP_LV1_IRQ(15);
// From this source up, initialisation no longer sets the level-sensitive bit.
inline constexpr uint8_t OMAP_I_TIMER_3 = OMAP_LV1_IRQ(16);
inline constexpr uint8_t OMAP_I_LB_MMU = OMAP_LV1_IRQ(17);
inline constexpr uint8_t OMAP_I_DMA_CH0_CH6 = OMAP_LV1_IRQ(19);
inline constexpr uint8_t OMAP_I_DMA_CH1_CH7 = OMAP_LV1_IRQ(20);
inline constexpr uint8_t OMAP_I_DMA_CH2_CH8 = OMAP_LV1_IRQ(21);
inline constexpr uint8_t OMAP_I_DMA_CH3 = OMAP_LV1_IRQ(22);
inline constexpr uint8_t OMAP_I_DMA_CH4 = OMAP_LV1_IRQ(23);
inline constexpr uint8_t OMAP_I_DMA_CH5 = OMAP_LV1_IRQ(24);
inline constexpr uint8_t OMAP_I_DMA_CH_LCD = OMAP_LV1_IRQ(25);
inline constexpr uint8_t OMAP_I_TIMER_1 = OMAP_LV1_IRQ(26);
inline constexpr uint8_t OMAP_I_WDT = OMAP_LV1_IRQ(27);
inline constexpr uint8_t OMAP_I_TIBP_BR_PUB = OMAP_LV1_IRQ(28);
inline constexpr uint8_t OMAP_I_LOLCA_BUS_IF = OMAP_LV1_IRQ(29);
inline constexpr uint8_t OMAP_I_TIMER_2 = OMAP_LV1_IRQ(30);
inline constexpr uint8_t OMAP_I_LCD = OMAP_LV1_IRQ(31);

inline constexpr uint8_t OMAP_I_FAC = OMAP_LV2_IRQ(0);
inline constexpr uint8_t OMAP_I_KEYBOARD = OMAP_LV2_IRQ(1);
inline constexpr uint8_t OMAP_I_uWIRE_TX = OMAP_LV2_IRQ(2);
inline constexpr uint8_t OMAP_I_uWIRE_RX = OMAP_LV2_IRQ(3);
// The I2C unit pulses this source, so its ILR must be edge-triggered for the event to stay
// pending.
inline constexpr uint8_t OMAP_I_I2C = OMAP_LV2_IRQ(4);
inline constexpr uint8_t OMAP_I_MPUIO = OMAP_LV2_IRQ(5);
inline constexpr uint8_t OMAP_I_US_HHC_1 = OMAP_LV2_IRQ(6);
inline constexpr uint8_t OMAP_I_McBSP_3_TX = OMAP_LV2_IRQ(10);
inline constexpr uint8_t OMAP_I_McBSP_3_RX = OMAP_LV2_IRQ(11);
inline constexpr uint8_t OMAP_I_McBSP_1_TX = OMAP_LV2_IRQ(12);
inline constexpr uint8_t OMAP_I_McBSP_1_RX = OMAP_LV2_IRQ(13);
inline constexpr uint8_t OMAP_I_UART1 = OMAP_LV2_IRQ(14);
inline constexpr uint8_t OMAP_I_UART2 = OMAP_LV2_IRQ(15);
inline constexpr uint8_t OMAP_I_MCSI1 = OMAP_LV2_IRQ(16);
inline constexpr uint8_t OMAP_I_MCSI2 = OMAP_LV2_IRQ(17);
inline constexpr uint8_t OMAP_I_USB_FUNC_GEN = OMAP_LV2_IRQ(20);
inline constexpr uint8_t OMAP_I_1_WIRE = OMAP_LV2_IRQ(21);
inline constexpr uint8_t OMAP_I_TIMER32K = OMAP_LV2_IRQ(22);
inline constexpr uint8_t OMAP_I_MMC = OMAP_LV2_IRQ(23);
inline constexpr uint8_t OMAP_I_ULPD = OMAP_LV2_IRQ(24);
inline constexpr uint8_t OMAP_I_RTC_TICK = OMAP_LV2_IRQ(25);
inline constexpr uint8_t OMAP_I_RTC_ALM = OMAP_LV2_IRQ(26);
inline constexpr uint8_t OMAP_I_DSP_MMU = OMAP_LV2_IRQ(28);
inline constexpr uint8_t OMAP_I_USB_FUNC_ISO = OMAP_LV2_IRQ(29);
inline constexpr uint8_t OMAP_I_USB_FUNC_NONISO = OMAP_LV2_IRQ(30);
inline constexpr uint8_t OMAP_I_McBSP2_OVERFLOW = OMAP_LV2_IRQ(31);

// Raises and at once lowers a source: the pulse of a unit whose interrupt is
// an event rather than a level. An edge-triggered source stays pending.
inline void omapIcPulse(SocIc* ic, uint8_t intNum)
{
    // Raising comes first because it sets the ITR bit; if an earlier pulse is still
    // unacknowledged, the two merge into one.
    socIcInt(ic, intNum, true);
    // For a level-sensitive source this clears the ITR bit again, leaving nothing pending.
    socIcInt(ic, intNum, false);
}
