// The wiring the two S3C24xx boards share (s3c24xxBoard.cpp): both boot from
// NAND flash. The setup creates the chip from the NAND image (its ready/busy
// line on the SoC's status input GPIO 161), adds a small RAM window at
// 0xA0000000 that the ROMs touch, drives the fixed input levels, defines the
// hard keys, sets the battery input of the SoC's ADC, copies the boot code
// out of NAND into the SRAM and hands the chip back to the SoC, which then
// builds its NAND controller over it. The stylus goes to the SoC's own
// touch-screen ADC. Each board file gives its values in s3cBoardWiring and
// defines the four getters.
#pragma once

#include "boardHelpers.h"
#include "nand.h"
#include "soc_GPIO.h"

#include <cstdint>
#include <span>

inline constexpr uint8_t S3C_BOARD_GPIO_NAND_READY = 161;

// Window pixels to the ADC's raw touch values, each axis linear in tenths:
// raw = offset + (tenths * pixel) / 10, the division truncating.
struct S3cPanelMap {
    int32_t xTenths, xOffset, yTenths, yOffset;
};

struct S3cBoardWiring {
    const NandSpecs* nandSpecs;
    NandReadyCbk nandReady;  // called with the GPIO unit as user data
    std::span<const BoardGpioLevel> levels;
    std::span<const BoardGpioKey> keys;
    uint16_t batteryMv;
    uint32_t bootParams;  // socBootload's page size and flags
    S3cPanelMap panel;
};

extern const S3cBoardWiring s3cBoardWiring;

// The ready callbacks' work: GPIO 161 is high while the chip is ready.
inline void s3cBoardNandReady(SocGpio* gpio, bool ready)
{
    socGpioSetState(gpio, S3C_BOARD_GPIO_NAND_READY, ready);
}
