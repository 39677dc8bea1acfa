// AD7873 touch-screen ADC on a PXA SSP port, 12-bit words.
#pragma once

#include "soc_GPIO.h"
#include "soc_SSP.h"

#include <cstdint>

struct Ad7873;

// PENIRQ on `penIntGpio` (negative: not wired).
Ad7873* ad7873Init(SocSsp* ssp, SocGpio* gpio, int8_t penIntGpio);
// Brings PENIRQ up to date with the pen; the board calls it every 32768 turns.
void ad7873Periodic(Ad7873* ad);
// The stylus in the panel's raw coordinates; a negative one lifts the pen.
void ad7873PenInput(Ad7873* ad, int16_t x, int16_t y);
void ad7873setVbatt(Ad7873* ad, uint16_t mV);
void ad7873setVaux(Ad7873* ad, uint16_t mV);
