// TSC2101 / TSC2102 touch-screen and audio controller on a 16-bit serial
// link: the PXA SSP with a GPIO chip select, or an OMAP uWire chip select.
#pragma once

#include "soc_GPIO.h"
#include "soc_SSP.h"
#include "soc_uWire.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>

struct Tsc210x;

enum TscChipType {
    TscType2101 = 0,
    TscType2102 = 1,
};

// The voltage inputs the board supplies to the chip's ADC.
enum TscExternalAdcType {
    TscExternalAdcBat1 = 0,
    TscExternalAdcBat2 = 1,
    TscExternalAdcAux1 = 2,
    TscExternalAdcAux2 = 3,
    TscExternalAdcTemp1 = 4,
    TscExternalAdcTemp2 = 5,
};

// One scan step of the ADC; the boards call it every 32768 turns.
void tsc210xPeriodic(Tsc210x* tsc);
// The stylus in the panel's raw coordinates; a negative one lifts the pen.
// The next scan step sees it.
void tsc210xPenInput(Tsc210x* tsc, int16_t x, int16_t y);
void tsc210xSetExtAdc(Tsc210x* tsc, enum TscExternalAdcType which, uint_fast16_t mV);

// The chip without a bus, and its bus ends; the constructors below use them.
Tsc210x* tsc210xPrvInit(SocGpio* gpio, int8_t pintdavGpio, enum TscChipType typ);
void tsc210xPrvGpioHandler(void* userData, uint32_t gpio, bool oldState, bool newState);
uint_fast16_t tsc210xPrvSspClientProc(void* userData, uint_fast8_t nBits, uint_fast16_t got);
uint_fast16_t tsc210xPrvUwireClientProc(void* userData, int_fast8_t bitsToDev, int_fast8_t bitsFromDev,
                                        uint_fast16_t sent);

// The constructors are inline so that a program links only the bus its board
// uses: the PXA family has no uWire and the OMAP family no SSP.

// The chip on an SSP port, selected by a falling edge on `chipSelectGpio`;
// PINTDAV on `pintdavGpio` (negative: not wired).
inline Tsc210x* tsc210xInitSsp(SocSsp* ssp, SocGpio* gpio, int8_t chipSelectGpio, int8_t pintdavGpio,
                               enum TscChipType typ)
{
    Tsc210x* tsc = tsc210xPrvInit(gpio, pintdavGpio, typ);
    if (chipSelectGpio >= 0)
        socGpioSetNotif(gpio, uint_fast8_t(chipSelectGpio), tsc210xPrvGpioHandler, tsc);
    if (!socSspAddClient(ssp, tsc210xPrvSspClientProc, tsc)) {
        fputs("cannot add TSC210x to SSP\n", stderr);
        abort();
    }
    return tsc;
}

// The chip on uWire chip select `uWireCsNo`.
inline Tsc210x* tsc210xInitUWire(SocUwire* uw, uint_fast8_t uWireCsNo, SocGpio* gpio, int8_t pintdavGpio,
                                 enum TscChipType typ)
{
    Tsc210x* tsc = tsc210xPrvInit(gpio, pintdavGpio, typ);
    if (!socUwireAddClient(uw, uWireCsNo, tsc210xPrvUwireClientProc, tsc)) {
        fputs("cannot add TSC210x to uWire\n", stderr);
        abort();
    }
    return tsc;
}
