// Host events as the run-loop tests hand them to SDL's queue.
#pragma once

#include <SDL.h>
#include <gtest/gtest.h>
#include <vector>

inline void dropPendingEvents()
{
    SDL_PumpEvents();
    SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
}

inline void push(SDL_Event e)
{
    ASSERT_EQ(SDL_PushEvent(&e), 1) << SDL_GetError();
}

inline SDL_Event keyEvent(uint32_t type, SDL_Keycode sym, uint8_t repeat = 0)
{
    SDL_Event e = {};
    e.type = type;
    e.key.state = type == SDL_KEYDOWN ? SDL_PRESSED : SDL_RELEASED;
    e.key.repeat = repeat;
    e.key.keysym.sym = sym;
    return e;
}

inline SDL_Event buttonEvent(uint32_t type, uint8_t button, int x, int y)
{
    SDL_Event e = {};
    e.type = type;
    e.button.button = button;
    e.button.state = type == SDL_MOUSEBUTTONDOWN ? SDL_PRESSED : SDL_RELEASED;
    e.button.x = x;
    e.button.y = y;
    return e;
}

inline SDL_Event motionEvent(int x, int y)
{
    SDL_Event e = {};
    e.type = SDL_MOUSEMOTION;
    e.motion.x = x;
    e.motion.y = y;
    return e;
}

// The host events the run-loop tests send, one per poll: a key pressed and
// released; the right button pressed, moved and released; the left button
// pressed at (10, 20), moved to (11, 21), the middle button pressed, the
// left released at (12, 22); a move with no button; and an auto-repeated
// press of the key.
inline std::vector<SDL_Event> hostEventScript(SDL_Keycode key)
{
    return {
        keyEvent(SDL_KEYDOWN, key),
        keyEvent(SDL_KEYUP, key),
        buttonEvent(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_RIGHT, 5, 5),
        motionEvent(6, 6),
        buttonEvent(SDL_MOUSEBUTTONUP, SDL_BUTTON_RIGHT, 6, 6),
        buttonEvent(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_LEFT, 10, 20),
        motionEvent(11, 21),
        buttonEvent(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_MIDDLE, 11, 21),
        buttonEvent(SDL_MOUSEBUTTONUP, SDL_BUTTON_LEFT, 12, 22),
        motionEvent(13, 23),
        keyEvent(SDL_KEYDOWN, key, 1),
    };
}
