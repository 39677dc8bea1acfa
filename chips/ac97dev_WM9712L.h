// Wolfson WM9712L: an AC97 audio codec with a touch-screen digitiser and
// auxiliary ADC inputs, attached to the SoC's AC97 link. It drives one SoC
// GPIO as its pen-down line (active high).
#pragma once

#include "soc_AC97.h"
#include "soc_GPIO.h"

#include <cstdint>

enum WM9712LauxPin {
    WM9712LauxPinAux1 = 0,
    WM9712LauxPinAux2 = 1,
    WM9712LauxPinBmon = 2,
    WM9712LauxPinAux4 = 3,
};

struct WM9712L;

// A negative penDownPin: the line is not wired.
WM9712L* wm9712LInit(SocAC97* ac97, SocGpio* gpio, int8_t penDownPin);
// The value becomes the pin's 12-bit conversion result as it is.
void wm9712LsetAuxVoltage(WM9712L* wm, enum WM9712LauxPin which, uint32_t mV);
// Raw panel coordinates and pressure; a negative x or y lifts the pen.
void wm9712LsetPen(WM9712L* wm, int16_t x, int16_t y, int16_t press);
// One codec tick: a sample period of the audio slots and one digitiser step.
void wm9712Lperiodic(WM9712L* wm);
