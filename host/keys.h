// The keypad model: host keys standing for the device's hard keys, either as
// one pin per key or as contacts of a row/column matrix that the guest scans.
#pragma once

#include "soc_GPIO.h"

#include <cstdint>

#define MAX_GPIO_KEYS 64
#define MAX_KP_ROWS 12
#define MAX_KP_COLS 8

struct KeyGpio {
    uint32_t sdlKey;  // 0: free slot
    int8_t gpioNum;
    bool activeHigh;  // the pin's level while the key is down
};

struct KeyMatrix {
    uint32_t sdlKey;  // 0: no key in this cell
    bool isDown;
};

struct Keypad {
    SocGpio* gpio;
    KeyGpio gpios[MAX_GPIO_KEYS];
    int8_t kpGpioRow[MAX_KP_ROWS];  // -1: row not wired
    int8_t kpGpioCol[MAX_KP_COLS];
    KeyMatrix km[MAX_KP_ROWS][MAX_KP_COLS];
    bool recalcing;
    bool matrixHasPullUps;  // level of a matrix line that nothing drives
};

Keypad* keypadInit(SocGpio* gpio, bool matrixHasPullUps);
bool keypadAddGpioKey(Keypad* kp, uint32_t sdlKey, int8_t gpioNum, bool activeHigh);
bool keypadDefineRow(Keypad* kp, unsigned rowIdx, int8_t gpio);
bool keypadDefineCol(Keypad* kp, unsigned colIdx, int8_t gpio);
bool keypadAddMatrixKey(Keypad* kp, uint32_t sdlKey, unsigned row, unsigned col);
// Every host key press and release; key codes are SDL key codes.
void keypadSdlKeyEvt(Keypad* kp, uint32_t sdlKey, bool wentDown);
