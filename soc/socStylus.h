// The left mouse button as the stylus, the same in every family's run loop:
// a press, and motion while it is held, hand window coordinates to the
// board's deviceTouch; the release hands (-1, -1), pen up. Other buttons and
// motion without the button do nothing.
#pragma once

#include "device.h"

#include <SDL2/SDL.h>

inline void socStylusEvent(const SDL_Event& ev)
{
    static bool penDown;
    switch (ev.type) {
    case SDL_MOUSEBUTTONDOWN:
        if (ev.button.button == SDL_BUTTON_LEFT) {
            penDown = true;
            deviceTouch(ev.button.x, ev.button.y);
        }
        break;
    case SDL_MOUSEMOTION:
        if (penDown)
            deviceTouch(ev.motion.x, ev.motion.y);
        break;
    case SDL_MOUSEBUTTONUP:
        if (ev.button.button == SDL_BUTTON_LEFT) {
            penDown = false;
            deviceTouch(-1, -1);
        }
        break;
    }
}
