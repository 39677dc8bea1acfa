// One PXA25x, PXA26x or PXA27x system-on-chip as socInit builds it.
#pragma once

#include "SoC.h"
#include "socClock.h"

#include <cstdint>

inline constexpr uint32_t RAM_BASE = 0xA0000000;
inline constexpr uint32_t ROM_BASE = 0x00000000;
inline constexpr uint32_t SRAM_BASE = 0x5C000000;
inline constexpr uint32_t SRAM_SIZE = 0x00040000;
inline constexpr uint32_t CPUID_PXA255 = 0x69052D06;
inline constexpr uint32_t CPUID_PXA260 = 0x69052D06;
inline constexpr uint32_t CPUID_PXA270 = 0x49265013;

struct ArmCpu;
struct ArmMem;
struct ArmRam;
struct ArmRom;
struct Keypad;
struct VSD;
struct SocUart;
struct SocSsp;
struct SocGpio;
struct SocAC97;
struct SocDma;
struct SocI2s;
struct SocI2c;
struct SocIc;
struct PxaMemCtrlr;
struct PxaPwrClk;
struct PxaPwm;
struct PxaTimr;
struct PxaMmc;
struct PxaRtc;
struct PxaLcd;
struct Pxa255dsp;
struct Pxa255Udc;
struct Pxa270wmmx;
struct Pxa270Udc;
struct PxaImc;
struct PxaKpc;

struct SoC {
    SocUart *ffUart, *hwUart, *stUart, *btUart;  // no HWUART on the PXA27x
    // [0] SSP1; [1] NSSP, or SSP2 on the PXA27x; [2] ASSP on the PXA26x, SSP3
    // on the PXA27x, none on the PXA25x
    SocSsp* ssp[3];
    SocGpio* gpio;
    SocAC97* ac97;
    SocDma* dma;
    SocI2s* i2s;
    SocI2c* i2c;
    SocIc* ic;
    PxaMemCtrlr* memCtrl;
    PxaPwrClk* pwrClk;
    PxaPwm* pwm[4];  // PWM2 and PWM3 on the PXA27x only
    PxaTimr* tmr;
    PxaMmc* mmc;
    PxaRtc* rtc;
    PxaLcd* lcd;
    // The units that only one generation has share storage; which group is
    // valid follows from the revision.
    union {
        struct {
            Pxa255dsp* dsp;
            Pxa255Udc* udc1;
        };
        struct {
            Pxa270wmmx* wmmx;
            Pxa270Udc* udc2;
            PxaImc* imc;
            PxaKpc* kpc;
        };
    };
    ArmRam* sram;  // PXA27x internal SRAM
    ArmRam *ram, *ramMirror;
    ArmRom* rom;
    ArmMem* mem;
    ArmCpu* cpu;
    SocClock clock;  // the run loop's turn, for the units brought up to date lazily
    Keypad* kp;
    VSD* vSD;  // null without an SD card image
};
