// Wiring helpers the board files share: hardware keys on GPIOs and the
// mapping of window pixels to a touch chip's raw panel values.
#pragma once

#include "keys.h"
#include "soc_GPIO.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <span>

// A hardware key that pulls its GPIO low while pressed.
struct BoardGpioKey {
    uint32_t sdlKey;
    int8_t gpio;
    const char* failMsg;
};

// Adds the keys in order; the first that cannot be added prints its line and
// aborts start-up.
inline void boardAddGpioKeys(Keypad* kp, std::span<const BoardGpioKey> keys)
{
    for (const BoardGpioKey& k : keys) {
        if (!keypadAddGpioKey(kp, k.sdlKey, k.gpio, false)) {
            fputs(k.failMsg, stderr);
            abort();
        }
    }
}

// An input level the board holds on a GPIO for the ROM.
struct BoardGpioLevel {
    uint8_t gpio;
    bool high;
};

inline void boardSetGpioLevels(SocGpio* gpio, std::span<const BoardGpioLevel> levels)
{
    for (const BoardGpioLevel& l : levels)
        socGpioSetState(gpio, l.gpio, l.high);
}

// A panel value for window coordinate `pixel`, `mapped` being its image under
// the board's linear mapping. A negative pixel, or one that maps outside the
// chip's 16-bit signed range, lifts the pen: the mapping does not wrap round
// into a pen position far from the touch.
inline int16_t boardPanelValue(int pixel, int64_t mapped)
{
    return pixel < 0 || mapped < 0 || mapped > INT16_MAX ? -1 : int16_t(mapped);
}
