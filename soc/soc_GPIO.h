// The GPIO unit as every SoC family offers it: the board and its chips drive
// input levels into pins, read what the guest makes of a pin, and watch pins
// and direction changes through callbacks.
#pragma once

#include <cstdint>

struct ArmMem;
struct SocIc;
struct SocGpio;

enum SocGpioState {
    SocGpioStateLow = 0,
    SocGpioStateHigh = 1,
    SocGpioStateHiZ = 2,  // an input: the guest does not drive it
    SocGpioStateAFR0 = 3,
    SocGpioStateAFR1 = 4,
    SocGpioStateAFR2 = 5,
    SocGpioStateAFR3 = 6,
    SocGpioStateNoSuchGpio = 7,
};

// A pin's level changed from oldState to newState.
typedef void (*GpioChangedNotifF)(void* userData, uint32_t gpio, bool oldState, bool newState);
// The guest wrote a direction register (whether or not anything changed).
typedef void (*GpioDirsChangedF)(void* userData);

SocGpio* socGpioInit(ArmMem* physMem, SocIc* ic, uint_fast8_t socRev);
// Drives the level that the outside world puts on the pin; it shows in the
// pin's level while the guest has the pin as an input.
void socGpioSetState(SocGpio* gpio, uint_fast8_t gpioNum, bool on);
SocGpioState socGpioGetState(SocGpio* gpio, uint_fast8_t gpioNum);
// One change callback per pin; a later call replaces it, null removes it.
void socGpioSetNotif(SocGpio* gpio, uint_fast8_t gpioNum, GpioChangedNotifF notifF, void* userData);
void socGpioSetDirsChangedNotif(SocGpio* gpio, GpioDirsChangedF notifF, void* userData);
