// S3C24xx LCD controller. While ENVID is set each step moves the status on by
// one place in a cycle of seven: VSTATUS 0 (sync), 1 (back porch, where the
// frame-sync request comes), 2 (active) for four HSTATUS steps, 3 (front
// porch). LINECNT counts the cycles down, and when it has run out at the
// third active step the frame is drawn, so a picture comes every LINEVAL + 1
// cycles, the first in the first cycle after ENVID is set. The FIFO interrupt
// is never raised.
//
// Drawing reads the frame buffer word by word over the bus, whole words per
// line (pixels of a line's last word beyond the screen's width are dropped),
// and converts it to RGB565: the STN modes through the gamma and grey tables,
// the TFT modes directly or through the palette. DITHMODE, LCDSADDR2, LCDCON4
// and LPCSEL do not act on the picture.
//
// The host display: an SDL window and an RGB565 surface of the first drawn
// frame's size, kept for the rest of the run. A later frame of another size
// is drawn from its own registers into the same surface, and what falls
// outside the surface is dropped.
#include "s3c24xx_LCD.h"

#include "mem.h"
#include "s3c24xx_IC.h"
#include "util.h"

#include <SDL.h>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace reg {
constexpr uint32_t LCDCON1 = 0x00;
constexpr uint32_t LCDCON2 = 0x04;
constexpr uint32_t LCDCON3 = 0x08;
constexpr uint32_t LCDCON4 = 0x0C;
constexpr uint32_t LCDCON5 = 0x10;
constexpr uint32_t LCDSADDR1 = 0x14;
constexpr uint32_t LCDSADDR2 = 0x18;
constexpr uint32_t LCDSADDR3 = 0x1C;
constexpr uint32_t REDLUT = 0x20;
constexpr uint32_t GREENLUT = 0x24;
constexpr uint32_t BLUELUT = 0x28;
constexpr uint32_t DITHMODE = 0x4C;
constexpr uint32_t TPAL = 0x50;
constexpr uint32_t LCDINTPND = 0x54;
constexpr uint32_t LCDSRCPND = 0x58;
constexpr uint32_t LCDINTMSK = 0x5C;
constexpr uint32_t LPCSEL = 0x60;
constexpr uint32_t RESERVED = 0x68;
constexpr uint32_t PALETTE = 0x400;  // 256 entries, a word each
constexpr uint32_t PALETTE_END = 0x7FC;
}  // namespace reg

// LCDCON1
static constexpr uint32_t LCDCON1_ENVID = 1u << 0;
static constexpr unsigned LCDCON1_BPPMODE_SHIFT = 1;
static constexpr unsigned LCDCON1_PNRMODE_SHIFT = 5;
static constexpr unsigned LCDCON1_LINECNT_SHIFT = 18;
static constexpr uint32_t LCDCON1_LINECNT = 0x3FFu << LCDCON1_LINECNT_SHIFT;
static constexpr uint32_t LCDCON1_GUEST = 0x3FFFF;
// LCDCON2, LCDCON3
static constexpr unsigned LCDCON2_LINEVAL_SHIFT = 14;
static constexpr uint32_t LCDCON2_LINEVAL = 0x3FF;
static constexpr unsigned LCDCON3_HOZVAL_SHIFT = 8;
static constexpr uint32_t LCDCON3_HOZVAL = 0x7FF;
// LCDCON5
static constexpr uint32_t LCDCON5_HWSWP = 1u << 0;
static constexpr uint32_t LCDCON5_BSWP = 1u << 1;
static constexpr uint32_t LCDCON5_GUEST = 0xFFF;
static constexpr uint32_t LCDCON5_KEPT = 0x1F000;
static constexpr unsigned LCDCON5_HSTATUS_SHIFT = 13;
static constexpr unsigned LCDCON5_VSTATUS_SHIFT = 15;
static constexpr uint32_t LCDCON5_STATUS = 0xFu << LCDCON5_HSTATUS_SHIFT;
// LCDSADDR3
static constexpr unsigned LCDSADDR3_OFFSIZE_SHIFT = 11;
static constexpr uint32_t LCDSADDR3_OFFSIZE = 0x7FF;
// TPAL
static constexpr uint32_t TPAL_EN = 1u << 24;
// LCDSRCPND, LCDINTPND, LCDINTMSK
static constexpr uint8_t LCDINT_FRSYN = 1u << 1;
static constexpr uint8_t LCDINT_BITS = 3;

enum : unsigned { PNR_STN4_DUAL, PNR_STN4_SINGLE, PNR_STN8_SINGLE, PNR_TFT };

static constexpr unsigned PALETTE_ENTRIES = 256;

struct S3C24xxLcd {
    SDL_Surface* mScreen;
    SDL_Window* mWindow;
    ArmMem* mem;
    SocIc* ic;
    uint32_t lcdcon1, lcdcon2, lcdcon3, lcdcon5;
    uint32_t lcdsaddr1, lcdsaddr2, lcdsaddr3;
    uint32_t redlut, greenlut;
    uint32_t dithmode, tpal;
    uint16_t lcdcon4, bluelut;
    uint16_t pal[PALETTE_ENTRIES];  // RGB565
    uint8_t lcdintpnd, lcdsrcpnd, lcdintmsk, lpcsel;
    bool hardGrafArea;
};

// 4-bit levels widened to 5 and 6 bits, to the nearest integer.
static constexpr uint8_t gamma5[16] = {0, 2, 4, 6, 8, 10, 12, 14, 17, 19, 21, 23, 25, 27, 29, 31};
static constexpr uint8_t gamma6[16] = {0, 4, 8, 13, 17, 21, 25, 29, 34, 38, 42, 46, 50, 55, 59, 63};

static constexpr uint16_t rgb565(unsigned r5, unsigned g6, unsigned b5)
{
    return uint16_t(r5 << 11 | g6 << 5 | b5);
}

// Grey levels of the monochrome modes: index 0 is white.
static constexpr uint16_t shades16[16] = {0xFFFF, 0xEF7D, 0xDEFB, 0xCE59, 0xBDD7, 0xAD55, 0x9CD3, 0x8C51,
                                          0x73AE, 0x632C, 0x52AA, 0x4228, 0x31A6, 0x2104, 0x1082, 0x0000};
static constexpr uint16_t shades4[4] = {0xFFFF, 0xA554, 0x52AA, 0x0000};
static_assert(shades16[1] == rgb565(gamma5[14], gamma6[14], gamma5[14]));
static_assert(shades4[1] == rgb565(31 * 2 / 3, 63 * 2 / 3, 31 * 2 / 3));

static constexpr uint16_t s3c24xxLcdPrvRgb888to565(uint32_t c)
{
    return rgb565(c >> 19 & 0x1F, c >> 10 & 0x3F, c >> 3 & 0x1F);
}

static void s3c24xxLcdPrvUpdateInts(S3C24xxLcd* lcd)
{
    lcd->lcdintpnd |= lcd->lcdsrcpnd & ~lcd->lcdintmsk;
    socIcInt(lcd->ic, S3C24XX_I_LCD, lcd->lcdintpnd != 0);
}

static unsigned s3c24xxLcdPrvBppMode(const S3C24xxLcd* lcd)
{
    return lcd->lcdcon1 >> LCDCON1_BPPMODE_SHIFT & 0xF;
}

static uint32_t s3c24xxLcdPrvLineval(const S3C24xxLcd* lcd)
{
    return lcd->lcdcon2 >> LCDCON2_LINEVAL_SHIFT & LCDCON2_LINEVAL;
}

// A word of the frame buffer, arranged by BSWP and HWSWP so that the first
// pixel sits at its most significant end.
static uint32_t s3c24xxLcdPrvReadWord(S3C24xxLcd* lcd, uint32_t addr)
{
    // The start and the line offset count halfwords; a word that is not
    // word-aligned is read byte by byte, as the memories take aligned
    // accesses only.
    uint32_t w;
    if (!(addr & 3)) {
        memAccess(lcd->mem, addr, 4, MEM_ACCESS_TYPE_READ, &w);
    } else {
        uint8_t b[4];
        for (unsigned i = 0; i < 4; i++)
            memAccess(lcd->mem, addr + i, 1, MEM_ACCESS_TYPE_READ, &b[i]);
        memcpy(&w, b, 4);
    }
    switch (lcd->lcdcon5 & (LCDCON5_BSWP | LCDCON5_HWSWP)) {
    case LCDCON5_HWSWP: return w << 16 | w >> 16;
    case LCDCON5_BSWP: return __builtin_bswap32(w);
    case LCDCON5_BSWP | LCDCON5_HWSWP: return (w & 0x00FF00FF) << 8 | (w >> 8 & 0x00FF00FF);
    default: return w;
    }
}

// One line being drawn: pixels go left to right into the surface row, those
// beyond the width of the line or of the surface are dropped.
struct LcdLine {
    uint16_t* row;  // null when the line is below the surface
    uint32_t width, clipW;
    uint32_t x;

    void put(uint16_t px)
    {
        if (row && x < width && x < clipW)
            row[x] = px;
        x++;
    }
};

static uint16_t s3c24xxLcdPrvStn8(const S3C24xxLcd* lcd, unsigned px)
{
    const unsigned r = px >> 5, g = px >> 2 & 7, b = px & 3;
    return rgb565(gamma5[lcd->redlut >> (4 * r) & 0xF], gamma6[lcd->greenlut >> (4 * g) & 0xF],
                  gamma5[lcd->bluelut >> (4 * b) & 0xF]);
}

static uint16_t s3c24xxLcdPrvStn12(unsigned r, unsigned g, unsigned b)
{
    return rgb565(gamma5[r & 0xF], gamma6[g & 0xF], gamma5[b & 0xF]);
}

// How many pixels come out of how many words in each BPPMODE (12 bpp packed
// spreads 8 pixels over three words); modes 7, 14 and 15 do not draw.
struct WordsPerPixels {
    uint8_t pixels, words;
};

static constexpr WordsPerPixels kPacking[16] = {
    {32, 1}, {16, 1}, {8, 1}, {4, 1}, {8, 3}, {2, 1}, {2, 1}, {0, 0},
    {32, 1}, {16, 1}, {8, 1}, {4, 1}, {2, 1}, {1, 1}, {0, 0}, {0, 0},
};

static uint32_t s3c24xxLcdPrvLineWords(unsigned mode, uint32_t width)
{
    const WordsPerPixels& p = kPacking[mode];
    return (width + p.pixels - 1) / p.pixels * p.words;
}

// Converts one line's words; `addr` moves past them.
static void s3c24xxLcdPrvDrawLine(S3C24xxLcd* lcd, unsigned mode, uint32_t* addr, LcdLine& line)
{
    const uint32_t words = s3c24xxLcdPrvLineWords(mode, line.width);
    unsigned nibbles[3], nNibbles = 0;
    for (uint32_t i = 0; i < words; i++, *addr += 4) {
        const uint32_t w = s3c24xxLcdPrvReadWord(lcd, *addr);
        switch (mode) {
        case 0:
        case 8:
            for (int s = 31; s >= 0; s--)
                line.put(w >> s & 1 ? 0x0000 : 0xFFFF);
            break;
        case 1:
        case 9:
            for (int s = 30; s >= 0; s -= 2)
                line.put(shades4[w >> s & 3]);
            break;
        case 2:
        case 10:
            for (int s = 28; s >= 0; s -= 4)
                line.put(shades16[w >> s & 0xF]);
            break;
        case 3:
            for (int s = 24; s >= 0; s -= 8)
                line.put(s3c24xxLcdPrvStn8(lcd, w >> s & 0xFF));
            break;
        case 4:
            for (int s = 28; s >= 0; s -= 4) {
                nibbles[nNibbles++] = w >> s & 0xF;
                if (nNibbles == 3) {
                    line.put(s3c24xxLcdPrvStn12(nibbles[0], nibbles[1], nibbles[2]));
                    nNibbles = 0;
                }
            }
            break;
        case 5:
            for (int s = 16; s >= 0; s -= 16)
                line.put(s3c24xxLcdPrvStn12(w >> (s + 8), w >> (s + 4), w >> s));
            break;
        case 6:
            for (int s = 16; s >= 0; s -= 16)
                line.put(s3c24xxLcdPrvStn12(w >> (s + 12), w >> (s + 7), w >> (s + 1)));
            break;
        case 11:
            for (int s = 24; s >= 0; s -= 8)
                line.put(lcd->pal[w >> s & 0xFF]);
            break;
        case 12:
            line.put(uint16_t(w >> 16));
            line.put(uint16_t(w));
            break;
        default: line.put(s3c24xxLcdPrvRgb888to565(w)); break;
        }
    }
}

static void s3c24xxLcdPrvCreateWindow(S3C24xxLcd* lcd, uint32_t w, uint32_t h)
{
    fprintf(stderr, "SCREEN configured for %u x %u\n", (unsigned)w, (unsigned)h);
    const uint32_t winH = lcd->hardGrafArea && w == h ? h + (3 * w) / 8 : h;
    lcd->mWindow = SDL_CreateWindow("Orvex", SDL_WINDOWPOS_UNDEFINED, SDL_WINDOWPOS_UNDEFINED, int(w), int(winH), 0);
    if (!lcd->mWindow) {
        fprintf(stderr, "Couldn't create window: %s\n", SDL_GetError());
        abort();
    }
    lcd->mScreen = SDL_CreateRGBSurface(0, int(w), int(h), 16, 0xF800, 0x07E0, 0x001F, 0);
    if (!lcd->mScreen) {
        fprintf(stderr, "Couldn't create screen surface: %s\n", SDL_GetError());
        abort();
    }
}

static void s3c24xxLcdPrvDrawFrame(S3C24xxLcd* lcd)
{
    const unsigned mode = s3c24xxLcdPrvBppMode(lcd);
    if (!kPacking[mode].pixels)
        emuStop("LCD color mode 0x0%x\n", mode);
    uint32_t w = (lcd->lcdcon3 >> LCDCON3_HOZVAL_SHIFT & LCDCON3_HOZVAL) + 1;
    uint32_t h = s3c24xxLcdPrvLineval(lcd) + 1;
    switch (lcd->lcdcon1 >> LCDCON1_PNRMODE_SHIFT & 3) {
    case PNR_STN4_DUAL:
        h *= 2;
        w = w * 4 / 3;
        break;
    case PNR_STN4_SINGLE: w = w * 4 / 3; break;
    case PNR_STN8_SINGLE: w = w * 8 / 3; break;
    }
    lcd->lcdcon1 = (lcd->lcdcon1 & ~LCDCON1_LINECNT) | s3c24xxLcdPrvLineval(lcd) << LCDCON1_LINECNT_SHIFT;
    if (!lcd->mWindow)
        s3c24xxLcdPrvCreateWindow(lcd, w, h);

    SDL_Surface* s = lcd->mScreen;
    SDL_LockSurface(s);
    const uint32_t clipW = uint32_t(s->w), clipH = uint32_t(s->h);
    if (lcd->tpal & TPAL_EN) {
        const uint16_t px = s3c24xxLcdPrvRgb888to565(lcd->tpal);
        for (uint32_t y = 0; y < h && y < clipH; y++) {
            uint16_t* row = reinterpret_cast<uint16_t*>(static_cast<uint8_t*>(s->pixels) + y * uint32_t(s->pitch));
            for (uint32_t x = 0; x < w && x < clipW; x++)
                row[x] = px;
        }
    } else {
        uint32_t addr = (lcd->lcdsaddr1 * 2) & 0x7FFFFFFE;
        const uint32_t skip = 2 * (lcd->lcdsaddr3 >> LCDSADDR3_OFFSIZE_SHIFT & LCDSADDR3_OFFSIZE);
        for (uint32_t y = 0; y < h; y++) {
            uint16_t* row = y < clipH
                                ? reinterpret_cast<uint16_t*>(static_cast<uint8_t*>(s->pixels) + y * uint32_t(s->pitch))
                                : nullptr;
            LcdLine line = {row, w, clipW, 0};
            s3c24xxLcdPrvDrawLine(lcd, mode, &addr, line);
            addr += skip;
        }
    }
    SDL_UnlockSurface(s);
    SDL_BlitSurface(s, nullptr, SDL_GetWindowSurface(lcd->mWindow), nullptr);
    SDL_UpdateWindowSurface(lcd->mWindow);
}

// VSTATUS and HSTATUS as one four-bit field: HSTATUS in the low two bits,
// so the carry out of HSTATUS steps VSTATUS.
static void s3c24xxLcdPrvStep(S3C24xxLcd* lcd)
{
    uint32_t st = (lcd->lcdcon5 & LCDCON5_STATUS) >> LCDCON5_HSTATUS_SHIFT;
    switch (st >> 2) {
    case 0: st = 1 << 2; break;
    case 1:
        lcd->lcdsrcpnd |= LCDINT_FRSYN;
        st = 2 << 2;
        break;
    case 3: st = 0; break;
    default: {
        const bool draw = (st & 3) == 2;
        st++;
        if (draw) {
            const uint32_t linecnt = (lcd->lcdcon1 & LCDCON1_LINECNT) >> LCDCON1_LINECNT_SHIFT;
            if (linecnt)
                lcd->lcdcon1 = (lcd->lcdcon1 & ~LCDCON1_LINECNT) | (linecnt - 1) << LCDCON1_LINECNT_SHIFT;
            else
                s3c24xxLcdPrvDrawFrame(lcd);
        }
    }
    }
    lcd->lcdcon5 = (lcd->lcdcon5 & ~LCDCON5_STATUS) | st << LCDCON5_HSTATUS_SHIFT;
}

void s3c24xxLcdPeriodic(S3C24xxLcd* lcd)
{
    if (!(lcd->lcdcon1 & LCDCON1_ENVID))
        return;
    lcd->lcdsrcpnd &= ~LCDINT_FRSYN;
    s3c24xxLcdPrvStep(lcd);
    s3c24xxLcdPrvUpdateInts(lcd);
}

static bool s3c24xxLcdPrvRegRead(const S3C24xxLcd* lcd, uint32_t off, uint32_t* v)
{
    if (off >= reg::PALETTE) {
        *v = lcd->pal[(off - reg::PALETTE) / 4];
        return true;
    }
    switch (off) {
    case reg::LCDCON1: *v = lcd->lcdcon1; return true;
    case reg::LCDCON2: *v = lcd->lcdcon2; return true;
    case reg::LCDCON3: *v = lcd->lcdcon3; return true;
    case reg::LCDCON4: *v = lcd->lcdcon4; return true;
    case reg::LCDCON5: *v = lcd->lcdcon5; return true;
    case reg::LCDSADDR1: *v = lcd->lcdsaddr1; return true;
    case reg::LCDSADDR2: *v = lcd->lcdsaddr2; return true;
    case reg::LCDSADDR3: *v = lcd->lcdsaddr3; return true;
    case reg::REDLUT: *v = lcd->redlut; return true;
    case reg::GREENLUT: *v = lcd->greenlut; return true;
    case reg::BLUELUT: *v = lcd->bluelut; return true;
    case reg::DITHMODE: *v = lcd->dithmode; return true;
    case reg::TPAL: *v = lcd->tpal; return true;
    case reg::LCDINTPND: *v = lcd->lcdintpnd; return true;
    case reg::LCDSRCPND: *v = lcd->lcdsrcpnd; return true;
    case reg::LCDINTMSK: *v = lcd->lcdintmsk; return true;
    case reg::LPCSEL: *v = lcd->lpcsel; return true;
    case reg::RESERVED: *v = 0; return true;
    default: return false;
    }
}

static bool s3c24xxLcdPrvRegWrite(S3C24xxLcd* lcd, uint32_t off, uint32_t v)
{
    if (off >= reg::PALETTE) {
        lcd->pal[(off - reg::PALETTE) / 4] = uint16_t(v);
        return true;
    }
    switch (off) {
    case reg::LCDCON1: lcd->lcdcon1 = (lcd->lcdcon1 & LCDCON1_LINECNT) | (v & LCDCON1_GUEST); break;
    case reg::LCDCON2: lcd->lcdcon2 = v; break;
    case reg::LCDCON3: lcd->lcdcon3 = v; break;
    case reg::LCDCON4: lcd->lcdcon4 = uint16_t(v); break;
    case reg::LCDCON5: lcd->lcdcon5 = (lcd->lcdcon5 & LCDCON5_KEPT) | (v & LCDCON5_GUEST); break;
    case reg::LCDSADDR1: lcd->lcdsaddr1 = v & 0x3FFFFFFF; break;
    case reg::LCDSADDR2: lcd->lcdsaddr2 = v & 0x1FFFFF; break;
    case reg::LCDSADDR3: lcd->lcdsaddr3 = v & 0x3FFFFF; break;
    case reg::REDLUT: lcd->redlut = v; break;
    case reg::GREENLUT: lcd->greenlut = v; break;
    case reg::BLUELUT: lcd->bluelut = uint16_t(v); break;
    case reg::DITHMODE: lcd->dithmode = v & 0x7FFFF; break;
    case reg::TPAL: lcd->tpal = v & 0x1FFFFFF; break;
    case reg::LCDINTPND:
        lcd->lcdintpnd &= uint8_t(~(v & LCDINT_BITS));
        s3c24xxLcdPrvUpdateInts(lcd);
        break;
    case reg::LCDSRCPND:
        lcd->lcdsrcpnd &= uint8_t(~(v & LCDINT_BITS));
        s3c24xxLcdPrvUpdateInts(lcd);
        break;
    case reg::LCDINTMSK:
        lcd->lcdintmsk = uint8_t(v & 7);
        s3c24xxLcdPrvUpdateInts(lcd);
        break;
    case reg::LPCSEL: lcd->lpcsel = uint8_t((v & 3) | 4); break;
    default: return false;  // the reserved word at 0x68 is read-only
    }
    return true;
}

static bool s3c24xxLcdPrvMemAccessF(void* userData, uint32_t pa, uint_fast8_t size, bool write, void* buf)
{
    return unitWordAccess("s3c24xxLcdPrvMemAccessF", static_cast<S3C24xxLcd*>(userData), S3C24XX_LCD_BASE, pa, size,
                          write, buf, s3c24xxLcdPrvRegRead, s3c24xxLcdPrvRegWrite);
}

S3C24xxLcd* s3c24xxLcdInit(ArmMem* physMem, SocIc* ic, bool hardGrafArea)
{
    S3C24xxLcd* lcd = unitAlloc<S3C24xxLcd>("cannot alloc LCD");
    lcd->mem = physMem;
    lcd->ic = ic;
    lcd->lcdintmsk = LCDINT_BITS;
    lcd->lpcsel = 4;
    lcd->hardGrafArea = hardGrafArea;
    unitRegionAdd(physMem, S3C24XX_LCD_BASE, S3C24XX_LCD_SIZE, s3c24xxLcdPrvMemAccessF, lcd, "cannot add LCD to MEM\n");
    return lcd;
}

SDL_Window* s3c24xxLcdWindow(const S3C24xxLcd* lcd)
{
    return lcd->mWindow;
}
