// PXA LCD controller: frame descriptors of DMA channel 0, the palette, and
// the host window that shows every 64th frame.
#pragma once

#include "soc_IC.h"

#include <cstdint>

inline constexpr uint32_t PXA_LCD_BASE = 0x44000000;
inline constexpr uint32_t PXA_LCD_SIZE = 0x1000;

struct ArmMem;
struct PxaLcd;
struct SDL_Window;

// `hardGrafArea`: the board has a writing area below the screen, which the
// window leaves room for.
PxaLcd* pxaLcdInit(ArmMem* physMem, SocIc* ic, bool hardGrafArea);
// One step of the descriptor state machine; the run loop calls it every 8192
// instructions.
void pxaLcdFrame(PxaLcd* lcd);
// The host window, null until the first frame is drawn.
SDL_Window* pxaLcdWindow(const PxaLcd* lcd);
