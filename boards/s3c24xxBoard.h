// The wiring the two S3C24xx boards share. Both boot from NAND flash: the
// board creates the chip from the NAND image (its ready/busy line on the
// SoC's status input GPIO 161), adds a small RAM window at 0xA0000000 that
// the ROMs touch, drives its fixed input levels, defines its hard keys, sets
// the battery input of the SoC's ADC, copies the boot code out of NAND into
// the SRAM and hands the chip back to the SoC, which then builds its NAND
// controller over it. The stylus goes to the SoC's own touch-screen ADC.
#pragma once

#include "RAM.h"
#include "boardHelpers.h"
#include "device.h"
#include "nand.h"
#include "s3c24xx_ADC.h"
#include "socS3C24xx.h"
#include "soc_GPIO.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <new>
#include <span>

inline constexpr uint8_t S3C_BOARD_GPIO_NAND_READY = 161;
inline constexpr uint32_t S3C_BOARD_RAM4_BASE = 0xA0000000;
inline constexpr uint32_t S3C_BOARD_RAM4_SIZE = 2048;
// The ADC input the battery voltage reaches.
inline constexpr uint8_t S3C_BOARD_ADC_BATTERY = 0;
// The ADC converts to 10 bits.
inline constexpr int32_t S3C_BOARD_ADC_MAX = 0x3FF;

// One board's values.
struct S3cBoardWiring {
    const NandSpecs* nandSpecs;
    NandReadyCbk nandReady;  // called with the GPIO unit as user data
    std::span<const BoardGpioLevel> levels;
    std::span<const BoardGpioKey> keys;
    uint16_t batteryMv;
    uint32_t bootParams;  // socBootload's page size and flags
};

// What the setup made, for the board's statics.
struct S3cBoardUnits {
    NAND* nand;  // null when the image was too short
    S3C24xxAdc* adc;
    ArmRam* weirdBusAccess;
};

inline void s3cBoardNandReady(SocGpio* gpio, bool ready)
{
    socGpioSetState(gpio, S3C_BOARD_GPIO_NAND_READY, ready);
}

// The steps run in this order, and a failing one prints its line and aborts
// (the boot loader included). A short NAND image leaves no chip, which the
// boot loader then refuses.
inline S3cBoardUnits s3cBoardSetup(SocPeriphs* sp, Keypad* kp, FILE* nandFile, const S3cBoardWiring& w)
{
    S3cBoardUnits u = {};
    u.nand = nandInit(nandFile, w.nandSpecs, w.nandReady, sp->gpio);

    // Zero-filled, so that every run starts from the same contents.
    uint32_t* ram4 = new (std::nothrow) uint32_t[S3C_BOARD_RAM4_SIZE / sizeof(uint32_t)]();
    if (!ram4) {
        fputs("Cannot init RAM4", stderr);
        abort();
    }
    u.weirdBusAccess = ramInit(sp->mem, S3C_BOARD_RAM4_BASE, S3C_BOARD_RAM4_SIZE, ram4);

    boardSetGpioLevels(sp->gpio, w.levels);
    boardAddGpioKeys(kp, w.keys);

    u.adc = static_cast<S3C24xxAdc*>(sp->adc);
    s3c24xxAdcSetAuxAdc(u.adc, S3C_BOARD_ADC_BATTERY, w.batteryMv);

    socBootload(sp->soc, w.bootParams, u.nand);
    sp->nand = u.nand;
    return u;
}

// Window pixels to the ADC's raw touch values, each axis linear in tenths:
// raw = offset + (tenths * pixel) / 10, the division truncating.
struct S3cPanelMap {
    int32_t xTenths, xOffset, yTenths, yOffset;
};

// A negative pixel stays negative, which the ADC takes as pen up. So does a
// raw value outside the ADC's 10 bits: a drag beyond the panel's edge lifts
// the pen rather than wrapping round to the far side.
inline int32_t s3cBoardPanelValue(int pixel, int32_t tenths, int32_t offset)
{
    if (pixel < 0)
        return pixel;
    const int64_t raw = offset + int64_t(tenths) * pixel / 10;
    return raw > S3C_BOARD_ADC_MAX ? -1 : int32_t(raw);
}

inline void s3cBoardTouch(S3C24xxAdc* adc, const S3cPanelMap& map, int x, int y)
{
    s3c24xxAdcSetPenPos(adc, s3cBoardPanelValue(x, map.xTenths, map.xOffset),
                        s3cBoardPanelValue(y, map.yTenths, map.yOffset));
}
