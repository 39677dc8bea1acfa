// Host events for the run-loop tests: SDL events built as SDL would deliver
// them, and a queue emptied of what the host put there before.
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

// A run of host events for the run loops, one taken every 65536 turns: a key
// press and release; a right-button stroke (ignored); a left-button stroke
// (press at 10,20, motion, a middle-button press in between, release at
// 12,22) and a motion after it; an auto-repeated key press.
inline std::vector<SDL_Event> mixedHostEvents()
{
    return {
        keyEvent(SDL_KEYDOWN, SDLK_a),
        keyEvent(SDL_KEYUP, SDLK_a),
        buttonEvent(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_RIGHT, 5, 5),
        motionEvent(6, 6),
        buttonEvent(SDL_MOUSEBUTTONUP, SDL_BUTTON_RIGHT, 6, 6),
        buttonEvent(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_LEFT, 10, 20),
        motionEvent(11, 21),
        buttonEvent(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_MIDDLE, 11, 21),
        buttonEvent(SDL_MOUSEBUTTONUP, SDL_BUTTON_LEFT, 12, 22),
        motionEvent(13, 23),
        keyEvent(SDL_KEYDOWN, SDLK_a, 1),
    };
}
