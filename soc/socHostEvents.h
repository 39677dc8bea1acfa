// Host events as the run loops hand them on.
#pragma once

#include "device.h"
#include "keys.h"

#include <SDL2/SDL.h>
#include <cstdio>
#include <cstdlib>

// The left mouse button as the stylus, the same in every family's run loop:
// a press, and motion while it is held, hand window coordinates to the
// board's deviceTouch; the release hands (-1, -1), pen up. Other buttons and
// motion without the button do nothing.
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

// One pending host event for the OMAP and S3C24xx run loops: a quit ends the
// program with its line, keys go to the keypad model alone (auto-repeated
// presses pass as presses), the mouse is the stylus.
inline void socKeypadHostEvent(Keypad* kp)
{
    SDL_Event ev;
    if (!SDL_PollEvent(&ev))
        return;
    switch (ev.type) {
    case SDL_QUIT:
        fputs("quit reqested\n", stderr);
        exit(0);
    case SDL_KEYDOWN:
    case SDL_KEYUP:
        keypadSdlKeyEvt(kp, uint32_t(ev.key.keysym.sym), ev.type == SDL_KEYDOWN);
        break;
    default:
        socStylusEvent(ev);
        break;
    }
}
