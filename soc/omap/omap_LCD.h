// OMAP LCD controller with its LCD DMA channel: palette and frame fetched
// from guest memory and shown in the host window.
#pragma once

#include "soc_IC.h"

#include <cstdint>

inline constexpr uint32_t OMAP_LCD_BASE = 0xFFFEC000;
inline constexpr uint32_t OMAP_LCD_SIZE = 256;
inline constexpr uint32_t OMAP_LCD_DMA_BASE = 0xFFFEDB00;
inline constexpr uint32_t OMAP_LCD_DMA_SIZE = 0x12;

struct ArmMem;
struct OmapLcd;
struct SDL_Window;

// `hardGrafArea`: the board has a writing area below the screen, which the
// window leaves room for when the screen is square.
OmapLcd* omapLcdInit(ArmMem* physMem, SocIc* ic, bool hardGrafArea);
// One step of the state machine; the run loop calls it every 2^20
// instructions.
void omapLcdPeriodic(OmapLcd* lcd);
// The host window, null until the first frame is drawn.
SDL_Window* omapLcdWindow(const OmapLcd* lcd);
