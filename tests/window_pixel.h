// What a host window shows, for the display tests.
#pragma once

#include <SDL.h>
#include <cstdint>
#include <cstring>

// The pixel at (x, y) of the window's surface, back in RGB565.
inline uint16_t windowPixel565(SDL_Window* window, int x, int y)
{
    SDL_Surface* s = SDL_GetWindowSurface(window);
    uint32_t px = 0;
    memcpy(&px, static_cast<uint8_t*>(s->pixels) + y * s->pitch + x * s->format->BytesPerPixel,
           s->format->BytesPerPixel);
    uint8_t r, g, b;
    SDL_GetRGB(px, s->format, &r, &g, &b);
    return uint16_t((r >> 3) << 11 | (g >> 2) << 5 | b >> 3);
}
