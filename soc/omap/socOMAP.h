// One OMAP system-on-chip as socInit builds it.
#pragma once

#include "SoC.h"
#include "socClock.h"

#include <cstdint>

inline constexpr uint32_t ROM_BASE = 0x00000000;
inline constexpr uint32_t RAM_BASE = 0x10000000;
inline constexpr uint32_t SRAM_BASE = 0x20000000;
inline constexpr uint32_t SRAM_SIZE = 0x00030000;
inline constexpr uint32_t CPUID_OMAP = 0x54029152;  // TI925T
inline constexpr uint32_t CACHE_TYPE_OMAP = 0x0514A1DA;

struct ArmCpu;
struct ArmMem;
struct ArmRam;
struct ArmRom;
struct Keypad;
struct VSD;
struct SocUart;
struct SocUwire;
struct SocGpio;
struct SocDma;
struct SocI2c;
struct SocIc;
struct OmapMcBsp;
struct Omap32kTmr;
struct OmapCamera;
struct OmapTmr;
struct OmapMisc;
struct OmapUlpd;
struct OmapWdt;
struct OmapLcd;
struct OmapRtc;
struct OmapPwl;
struct OmapPwt;
struct OmapUsb;
struct OmapMmc;

struct SoC {
    OmapMcBsp* mcbsp[3];  // [0] McBSP1
    Omap32kTmr* tmr32k;
    OmapCamera* cam;
    OmapTmr* tmr[3];  // MPU timers 1-3
    OmapMisc* misc;
    OmapUlpd* ulpd;
    OmapWdt* wdt;
    OmapLcd* lcd;
    OmapRtc* rtc;
    OmapPwl* pwl;
    OmapPwt* pwt;
    OmapUsb* usb;
    OmapMmc* mmc;
    SocUart *uart1, *uart2, *uart3;
    SocUwire* uWire;
    SocGpio* gpio;  // shared GPIO, MPUIO and keyboard lines
    SocDma* dma;
    SocI2c* i2c;
    SocIc* ic;  // both levels
    ArmRam* sram;
    ArmRam *ram, *ramMirror;
    ArmRom* rom;
    ArmMem* mem;
    ArmCpu* cpu;
    Keypad* kp;
    VSD* vSD;  // null without an SD card image
    // The turn as the units brought up to date lazily see it (the MPU
    // timers); it runs on across calls of socRun.
    SocClock clock;
    // The run loop's own turn, counted from 1 in each call of socRun, for
    // the units it steps on the multiples of a period.
    SocClock loopClock;
};
