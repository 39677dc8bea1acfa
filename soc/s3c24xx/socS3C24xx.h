// One S3C2410 or S3C2440 system-on-chip as socInit builds it, and the NAND
// boot loader that the boards run from their setup.
#pragma once

#include "SoC.h"
#include "socClock.h"

#include <cstdint>

inline constexpr uint32_t ROM_BASE = 0x00000000;
inline constexpr uint32_t RAM_BASE = 0x30000000;
inline constexpr uint32_t SRAM_SIZE = 0x00001000;
// Where the internal SRAM sits when a ROM image occupies address 0; without
// one it is at 0, as in the chip's NAND-boot mode.
inline constexpr uint32_t SRAM_BASE_WITH_ROM = 0x40000000;

// nandPageSzAndFlags of socBootload: the bytes copied per page (the page's
// main area) below bit 30, and two flags for large-page chips.
inline constexpr uint32_t BOOTLOAD_EXTRA_COL_ADDR = 1u << 31;  // a second column address byte
inline constexpr uint32_t BOOTLOAD_EXTRA_READ_CMD = 1u << 30;  // the read confirm command 0x30
inline constexpr uint32_t BOOTLOAD_PAGE_SIZE = BOOTLOAD_EXTRA_READ_CMD - 1;

struct ArmCpu;
struct ArmMem;
struct ArmRam;
struct ArmRom;
struct Keypad;
struct NAND;
struct VSD;
struct SocUart;
struct SocGpio;
struct SocDma;
struct SocI2c;
struct SocIc;
struct S3C24xxMemCtrl;
struct S3C24xxTimers;
struct S3C24xxPwrClk;
struct S3C24xxSdio;
struct S3C24xxNand;
struct S3C24xxRtc;
struct S3C24xxAdc;
struct S3C24xxUsb;
struct S3C24xxWdt;
struct S3C24xxLcd;

struct SoC {
    S3C24xxMemCtrl* memCtrl;
    S3C24xxTimers* timers;
    S3C24xxPwrClk* pwrClk;
    S3C24xxSdio* sdio;
    S3C24xxNand* nand;
    S3C24xxRtc* rtc;
    S3C24xxAdc* adc;
    S3C24xxUsb* usb;
    S3C24xxWdt* wdt;
    S3C24xxLcd* lcd;
    bool soc40;  // S3C2440
    SocUart *uart0, *uart1, *uart2;
    SocGpio* gpio;
    SocDma* dma;  // always null: no DMA unit
    SocI2c* i2c;  // always null
    SocIc* ic;
    uint8_t* sramBuffer;  // the 4 KB behind the SRAM, filled by the boot loader
    ArmRam* sram;
    ArmRam *ram, *ramMirror;
    ArmRom* rom;  // null without a ROM image
    ArmMem* mem;
    ArmCpu* cpu;
    Keypad* kp;
    VSD* vSD;  // always null: no SD card on this family
    // The run loop's turn as the lazily stepped units see it: `clock` for
    // the watchdog and the timers, whose steps come first in a turn, and
    // `lateClock` for the ADC and the RTC, whose steps come after the NAND
    // controller's and the LCD's: until then a turn's periodic calls see them
    // as they were on the turn before.
    SocClock clock, lateClock;
};

// Copies the main areas of the first NAND pages, 4 KB in all, into the SRAM,
// talking to the chip `param` (a NAND*) directly. Ends the process on any
// failure, and when a ROM image was given.
void socBootload(SoC* soc, uint32_t nandPageSzAndFlags, void* param);
// Waits until the chip is idle: ten ticks, then more until it is ready.
void socNandWait(SoC* soc, NAND* nand);
