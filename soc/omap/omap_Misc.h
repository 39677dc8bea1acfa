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

inline constexpr uint16_t OMAP_CKCTL_ARM_TIMXO = 1u << 12;

struct ArmMem;
struct OmapTmr;

inline constexpr unsigned OMAP_NUM_MPU_TIMERS = 3;
inline constexpr unsigned OMAP_NUM_FUNC_MUX = 14;
inline constexpr unsigned OMAP_NUM_PULL_DWN = 4;
inline constexpr unsigned OMAP_NUM_EMIFS_CS = 4;

struct OmapMisc {
    struct {
        uint16_t CKCTL, IDLECT1, IDLECT2, EWUPCT, RSTCT1, RSTCT2, SYSST;
    } mpu;
    struct {
        uint16_t CTL_REG;
    } dpll;
    struct {
        uint32_t FUNC_MUX_CTRL[OMAP_NUM_FUNC_MUX];
        uint32_t COMP_MODE_CTRL;
        uint32_t PULL_DWN_CTRL[OMAP_NUM_PULL_DWN];
        uint32_t GATE_INH_CTRL, VOLTAGE_CTRL, TEST_DBG_CTRL, MOD_CONF_CTRL;
    } omapCfg;
    struct {
        uint32_t EMIFS_CSx_CONFIG[OMAP_NUM_EMIFS_CS];
        uint32_t EMIFF_SDRAM_CONFIG;
        uint32_t TIMEOUT[2];
        uint16_t EMIFF_MRS;
        uint8_t EMIFS_CONFIG_REG, ENDIANISM, EMIFF_SDRAM_CONFIG_2, EMIFS_CFG_DYN_WAIT;
    } trafficCfg;
    struct {
        uint8_t RSTCT2;
        uint16_t IDLECT[2];
        uint16_t SYSST;
        uint16_t CKCTL;
    } dspClkm;
    struct {
        uint32_t CTRL_REG;
        uint16_t DSP_API_CONFIG;
        uint8_t DSP_BOOT_CONFIG;
    } mpui;
    // The MPU timers, told of every write to CKCTL (their rate).
    OmapTmr* timers[OMAP_NUM_MPU_TIMERS];
    unsigned numTimers;
};

OmapMisc* omapMiscInit(ArmMem* physMem);
void omapMiscAddTimer(OmapMisc* misc, OmapTmr* tmr);

// CKCTL bit 12: the MPU timers count at the CPU's rate rather than an eighth
// of it.
inline bool omapMiscIsTimerAtCpuSpeed(const OmapMisc* misc)
{
    return misc->mpu.CKCTL & OMAP_CKCTL_ARM_TIMXO;
}
