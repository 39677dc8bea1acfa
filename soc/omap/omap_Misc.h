// The OMAP's clock, reset and configuration blocks: MPU clock control, DPLL1,
// the OMAP configuration (pin multiplexing), the traffic controller (memory
// interfaces), the IDCODE, the DSP clock manager and the MPUI.
#pragma once

#include <cstdint>

inline constexpr uint32_t OMAP_MPU_CLK_CTRL_BASE = 0xFFFECE00;
inline constexpr uint32_t OMAP_MPU_CLK_CTRL_SIZE = 256;
inline constexpr uint32_t OMAP_DPLL_1_BASE = 0xFFFECF00;
inline constexpr uint32_t OMAP_DPLL_1_SIZE = 256;
inline constexpr uint32_t OMAP_OMAP_CFG_BASE = 0xFFFE1000;
inline constexpr uint32_t OMAP_OMAP_CFG_SIZE = 256;
inline constexpr uint32_t OMAP_TRAFFIC_CTRL_BASE = 0xFFFECC00;
inline constexpr uint32_t OMAP_TRAFFIC_CTRL_SIZE = 256;
inline constexpr uint32_t OMAP_IDCODE_BASE = 0xFFFED404;
inline constexpr uint32_t OMAP_IDCODE_SIZE = 4;
inline constexpr uint32_t OMAP_DSP_CLKM_BASE = 0xE1008000;
inline constexpr uint32_t OMAP_DSP_CLKM_SIZE = 2048;
inline constexpr uint32_t OMAP_MPUI_BASE = 0xFFFEC900;
inline constexpr uint32_t OMAP_MPUI_SIZE = 256;

struct ArmMem;
struct OmapMisc;

OmapMisc* omapMiscInit(ArmMem* physMem);
// CKCTL bit 12: the MPU timers count at the CPU's rate rather than an eighth
// of it.
bool omapMiscIsTimerAtCpuSpeed(const OmapMisc* misc);
