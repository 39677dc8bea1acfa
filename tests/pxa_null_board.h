// A PXA board that attaches nothing: no chips, no keys, no extra memory. The
// test programs run with it as it is; the tests hook into its entry points to
// watch the run loop and to wire keys.
#pragma once

#include "device.h"

#include <cstdint>
#include <functional>

struct NullBoard {
    uint32_t ramSize = 0x100000;
    bool grafArea = false;  // a writing area below the screen
    // `periodic` runs on the turns whose counter has these bits clear.
    uint32_t periodicMask = 0;
    std::function<void(SocPeriphs* sp, Keypad* kp, VSD* vsd)> setup;
    std::function<void(uint32_t cycles)> periodic;
    std::function<void(int x, int y)> touch;
    std::function<void(uint32_t key, bool down)> key;
};

extern NullBoard nullBoard;
