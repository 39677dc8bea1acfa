// ADS7846 touch-screen ADC on an OMAP uWire chip select, modelled bit by bit.
#pragma once

#include "soc_GPIO.h"
#include "soc_uWire.h"

#include <cstdint>

struct Ads7846;

// The inputs besides the touch panel that the chip converts.
enum Ads7846auxType {
    Ads7846auxTypeBatt = 0,
    Ads7846auxTypeAux = 1,
    Ads7846auxTypeTemp0 = 2,
    Ads7846auxTypeTemp1 = 3,
};

// The chip on uWire chip select `uWireCsNo`, its pen-down line (active low)
// on `penDownGpio` (negative: not wired), which starts high: pen up.
Ads7846* ads7846init(SocUwire* uw, uint_fast8_t uWireCsNo, SocGpio* gpio, int8_t penDownGpio);
// An input's voltage, converted against the chip's 2.5 V reference.
void ads7846setAdc(Ads7846* ads, enum Ads7846auxType adc, uint32_t mV);
// The stylus in the panel's raw coordinates with its pressure `z`; z 0 is
// the pen lifted.
void ads7846penInput(Ads7846* ads, uint16_t x, uint16_t y, uint16_t z);

// The chip's uWire end, attached by ads7846init.
uint_fast16_t ads7846prvUwireClientProc(void* userData, int_fast8_t bitsToDev, int_fast8_t bitsFromDev,
                                        uint_fast16_t sent);
