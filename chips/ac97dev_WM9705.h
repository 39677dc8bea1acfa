// Wolfson WM9705: an AC97 audio codec with a touch-screen digitiser and
// auxiliary ADC inputs, attached to the SoC's AC97 link. The older sibling of
// the WM9712L: it has no pen-down line, and every data word carries the pen
// state from its conversion on.
#pragma once

#include "soc_AC97.h"

#include <cstdint>

enum WM9705auxPin {
    WM9705auxPinBmon = 0,
    WM9705auxPinAux = 1,
    WM9705auxPinPhone = 2,
    WM9705auxPinPcBeep = 3,
};

struct WM9705;

WM9705* wm9705Init(SocAC97* ac97);
// The input's voltage in millivolts, converted against the 3.3 V reference
// into the 12-bit count its conversions report (saturating at full scale).
void wm9705setAuxVoltage(WM9705* wm, enum WM9705auxPin which, uint32_t mV);
// Raw panel coordinates and pressure; a negative x or y lifts the pen, which
// keeps the last position and pressure.
void wm9705setPen(WM9705* wm, int16_t x, int16_t y, int16_t press);
// One codec tick: a sample period of the audio slots and one digitiser step.
void wm9705periodic(WM9705* wm);
