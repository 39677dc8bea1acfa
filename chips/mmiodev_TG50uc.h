// The Sony TG50's keyboard and GPIO microcontroller: four 16-bit GPIO ports
// with edge detection and an interrupt output, and the 8 x 8 keyboard matrix
// on port 2.
#pragma once

#include <cstdint>

inline constexpr uint32_t TG50_UC_BASE = 0x08000000;
inline constexpr uint32_t TG50_UC_SIZE = 0x220;

struct ArmMem;
struct SocGpio;
struct TG50uc;

// `keyMap` holds the SDL key code of each matrix position, row-major
// (8 * row + column), 0 for an empty position. A negative `gpioChangeIrqNo`
// leaves the interrupt output unconnected.
TG50uc* tg50ucInit(ArmMem* physMem, SocGpio* gpio, int8_t gpioChangeIrqNo, const uint32_t* keyMap);
// The level the outside world applies to an input pin (port 0-3, pin 0-15).
void tg50ucGpioSetInState(TG50uc* uc, unsigned int port, unsigned int pin, bool hi);
void tg50ucSetKeyPressed(TG50uc* uc, uint32_t sdlKey, bool pressed);
