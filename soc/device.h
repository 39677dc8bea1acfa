// The seam between the core, the SoC family and the board: every board file
// implements these eight entry points, a PXA or OMAP board one more
// (devicePeriodicMask).
#pragma once

#include "ROM.h"

#include <cstdint>
#include <cstdio>

struct ArmMem;
struct SoC;
struct SocAC97;
struct SocGpio;
struct SocUwire;
struct SocI2c;
struct SocI2s;
struct SocSsp;
struct SocUart;
struct Keypad;
struct VSD;
struct NAND;

// The units a SoC hands to the board's setup; fields a family lacks are null.
struct SocPeriphs {
    SocAC97* ac97;
    SocGpio* gpio;
    SocUwire* uw;
    SocI2c* i2c;
    SocI2s* i2s;
    SocSsp* ssp;
    SocSsp* ssp2;
    SocSsp* ssp3;
    ArmMem* mem;
    SoC* soc;
    SocUart* uarts[4];
    void* adc;  // S3C24xxAdc
    void* kpc;  // PxaKpc
    NAND* nand;  // out: the NAND chip an S3C24xx board hands back
    SocUart* dbgUart;
};

uint_fast8_t deviceGetSocRev(void);
uint32_t deviceGetRamSize(void);
enum RomChipType deviceGetRomMemType(void);
bool deviceHasGrafArea(void);
void deviceSetup(SocPeriphs* sp, Keypad* kp, VSD* vsd, FILE* nandFile);
void devicePeriodic(uint32_t cycles);
// PXA and OMAP boards: devicePeriodic has work only on turns whose counter
// has these bits clear (0: on any turn); the run loop may leave out its other
// calls.
uint32_t devicePeriodicMask(void);
void deviceTouch(int x, int y);
void deviceKey(uint32_t key, bool down);
