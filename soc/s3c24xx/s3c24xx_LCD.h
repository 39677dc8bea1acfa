// S3C24xx LCD controller: registers, the 256-entry palette, the frame status
// cycle with its frame-sync interrupt, and the host window that shows the
// frame buffer.
#pragma once

#include "soc_IC.h"

#include <cstdint>

inline constexpr uint32_t S3C24XX_LCD_BASE = 0x4D000000;
inline constexpr uint32_t S3C24XX_LCD_SIZE = 0x800;

struct ArmMem;
struct S3C24xxLcd;
struct SDL_Window;

// `hardGrafArea`: the board has a writing area below the screen, which the
// window leaves room for when the screen is square.
S3C24xxLcd* s3c24xxLcdInit(ArmMem* physMem, SocIc* ic, bool hardGrafArea);
// One status step; the run loop calls it every 4096 instructions.
void s3c24xxLcdPeriodic(S3C24xxLcd* lcd);
// The host window, null until the first frame is drawn.
SDL_Window* s3c24xxLcdWindow(const S3C24xxLcd* lcd);
