// OMAP LCD controller and LCD DMA. A four-state machine steps once per
// period: off, resting between frames, fetching the palette and fetching the
// frame. A frame starts from the top address of frame buffer 0, or of the
// buffers in turn in two-buffer mode (buffer 1 first). Unless the
// palette-loading mode says "data only", the palette comes first from the
// start of the buffer: 16 entries, or 256 when the depth code in bits 14:12
// of its first entry is 3 (8 bits per pixel); depth codes 4 to 7 are RGB565
// pixels and use no palette. A whole frame is converted in one step. The
// bottom addresses and the sub-panel register are only stored.
//
// Of the status bits only the vertical-sync bit can be cleared by the guest;
// done and palette-loaded are cleared by the start of the next frame. Mode 1
// ("palette only") loads the frame as well. The enable bit reads back as
// written, so that a driver's read-modify-write of the control register
// leaves the controller running.
//
// The host display: an SDL window and an RGB565 surface of the screen's size,
// made at the first drawn frame and kept for the rest of the run. The window
// is taller than the screen by the writing area on boards that have one when
// the screen is square. Rows land at the surface's pitch; when the guest
// changes the geometry after the window exists, whatever falls outside the
// surface is dropped.
#include "omap_LCD.h"

#include "omap_Access.h"
#include "omap_IC.h"
#include "util.h"

#include <SDL.h>

namespace reg {
constexpr uint32_t LCD_CONTROL = 0x00;
constexpr uint32_t LCD_TIMING0 = 0x04;
constexpr uint32_t LCD_TIMING2 = 0x0C;
constexpr uint32_t LCD_STATUS = 0x10;
constexpr uint32_t LCD_SUBPANEL = 0x14;
// LCD DMA, 16-bit registers
constexpr uint32_t LCDDMA_CTRL = 0x00;
constexpr uint32_t LCDDMA_TOP_F1_L = 0x02;  // top and bottom of both buffers, low half first
constexpr uint32_t LCDDMA_BOT_F2_U = 0x10;
}  // namespace reg

// LCD_CONTROL
static constexpr uint32_t CTRL_EN = 1u << 0;
static constexpr uint32_t CTRL_MONO = 1u << 1;  // also gates the LCD DMA's end-of-buffer interrupt
static constexpr uint32_t CTRL_DMA_IE_2 = 1u << 2;
static constexpr uint32_t CTRL_DONE_IE = 1u << 3;
static constexpr uint32_t CTRL_LOADED_IE = 1u << 4;
static constexpr unsigned CTRL_PLM_SHIFT = 20;
static constexpr uint32_t CTRL_PLM = 3u << CTRL_PLM_SHIFT;
static constexpr uint32_t CTRL_PLM_DATA_ONLY = 2;
static constexpr uint32_t CTRL_MASK = 0x01FFF39B;
static constexpr uint32_t TIMING_SIZE = 0x3FF;  // pixels per line, lines: minus one
static constexpr uint32_t SUBPANEL_MASK = 0xA3FFFFFF;
// LCD_STATUS
static constexpr uint8_t STATUS_DONE = 1u << 0;
static constexpr uint8_t STATUS_VS = 1u << 3;
static constexpr uint8_t STATUS_LOADED = 1u << 6;
// LCDDMA_CTRL
static constexpr uint8_t DMA_TWO_BUFFERS = 1u << 0;
static constexpr uint8_t DMA_END_F1 = 1u << 3;
static constexpr uint8_t DMA_END_F2 = 1u << 4;
static constexpr uint8_t DMA_BIT5 = 1u << 5;
static constexpr uint8_t DMA_BIT6 = 1u << 6;
static constexpr uint8_t DMA_MASK = 0x7F;

static constexpr unsigned PAL_DEPTH_SHIFT = 12;
static constexpr uint16_t PAL_DEPTH = 7u << PAL_DEPTH_SHIFT;
static constexpr uint8_t DEPTH_8BPP = 3;
static constexpr uint8_t DEPTH_16BPP = 4;  // and 5-7
static constexpr unsigned PAL_ENTRIES = 256;
static constexpr unsigned PAL_ENTRIES_SHORT = 16;

enum OmapLcdState : uint8_t {
    OmapLcdOff = 0,
    OmapLcdFetchingPalette = 1,
    OmapLcdFetchingData = 2,
    OmapLcdResting = 3,
};

// 4-bit colours scaled to 5 and 6 bits, and the monochrome ramps from white
// at 0 to black at 14 and 15.
static constexpr uint8_t kExpandTo5[16] = {0, 2, 4, 6, 8, 10, 12, 14, 17, 19, 21, 23, 25, 27, 29, 31};
static constexpr uint8_t kExpandTo6[16] = {0, 4, 8, 13, 17, 21, 25, 29, 34, 38, 42, 46, 50, 55, 59, 63};
static constexpr uint8_t kGreyTo5[16] = {31, 29, 27, 24, 22, 20, 18, 15, 13, 11, 9, 7, 4, 2, 0, 0};
static constexpr uint8_t kGreyTo6[16] = {63, 58, 54, 49, 45, 40, 36, 31, 27, 22, 18, 13, 9, 4, 0, 0};

struct OmapLcd {
    SDL_Surface* mScreen;
    SDL_Window* mWindow;
    ArmMem* mem;
    SocIc* ic;
    uint32_t dmaStart[2];
    uint32_t dmaEnd[2];
    uint8_t dmaCtrl;
    bool hardGrafArea;
    uint8_t status;
    uint8_t curDepth;
    uint32_t ctrl;
    uint32_t timing[3];
    uint32_t subpanel;
    OmapLcdState state;
    uint8_t whichFrame : 1;
    uint16_t pal[PAL_ENTRIES];
    uint32_t curAddr;
};

static void omapLcdPrvIrqsRecalc(OmapLcd* lcd)
{
    const bool lcdIrq = ((lcd->status & STATUS_DONE) && (lcd->ctrl & CTRL_DONE_IE)) ||
                        ((lcd->status & STATUS_LOADED) && (lcd->ctrl & CTRL_LOADED_IE));
    const bool dmaIrq = ((lcd->dmaCtrl & DMA_BIT6) && (lcd->ctrl & CTRL_DMA_IE_2)) ||
                        ((lcd->dmaCtrl & (DMA_END_F2 | DMA_BIT5)) && (lcd->ctrl & CTRL_MONO));
    socIcInt(lcd->ic, OMAP_I_LCD, lcdIrq);
    socIcInt(lcd->ic, OMAP_I_DMA_CH_LCD, dmaIrq);
}

static uint16_t omapLcdPrvRead16(OmapLcd* lcd)
{
    uint16_t w;
    memAccess(lcd->mem, lcd->curAddr, 2, MEM_ACCESS_TYPE_READ, &w);
    lcd->curAddr += 2;
    return w;
}

static uint16_t omapLcdPrvPalEntry(uint16_t e, bool mono)
{
    if (mono) {
        const unsigned v = e & 0x0F;
        return uint16_t(kGreyTo5[v] << 11 | kGreyTo6[v] << 5 | kGreyTo5[v]);
    }
    return uint16_t(kExpandTo5[e >> 8 & 0x0F] << 11 | kExpandTo6[e >> 4 & 0x0F] << 5 | kExpandTo5[e & 0x0F]);
}

static void omapLcdPrvFetchPalette(OmapLcd* lcd)
{
    lcd->pal[0] = omapLcdPrvRead16(lcd);
    lcd->curDepth = (lcd->pal[0] & PAL_DEPTH) >> PAL_DEPTH_SHIFT;
    const unsigned n = lcd->curDepth == DEPTH_8BPP ? PAL_ENTRIES : PAL_ENTRIES_SHORT;
    for (unsigned i = 1; i < n; i++)
        lcd->pal[i] = omapLcdPrvRead16(lcd);
    for (unsigned i = 0; i < n; i++)
        lcd->pal[i] = omapLcdPrvPalEntry(lcd->pal[i], lcd->ctrl & CTRL_MONO);
    lcd->status |= STATUS_LOADED;
}

static void omapLcdPrvCreateWindow(OmapLcd* lcd, uint32_t w, uint32_t h)
{
    const uint32_t winH = w == h && lcd->hardGrafArea ? h + ((3 * w) >> 3) : h;
    fprintf(stderr, "SCREEN configured for %u x %u\n", (unsigned)w, (unsigned)h);
    lcd->mWindow = SDL_CreateWindow("Orvex", SDL_WINDOWPOS_UNDEFINED, SDL_WINDOWPOS_UNDEFINED, int(w), int(winH), 0);
    if (!lcd->mWindow)
        emuStop("Couldn't create window: %s\n", SDL_GetError());
    lcd->mScreen = SDL_CreateRGBSurface(0, int(w), int(h), 16, 0xF800, 0x07E0, 0x001F, 0);
    if (!lcd->mScreen)
        emuStop("Couldn't create screen surface: %s\n", SDL_GetError());
}

// Where the pixels of a frame go: consecutive pixels, w to a row, rows at the
// surface's pitch, nothing outside the surface.
struct OmapLcdPen {
    uint8_t* pixels;
    uint32_t pitch, clipW, clipH;
    uint32_t w, x, y;

    void put(uint16_t px)
    {
        if (x < clipW && y < clipH)
            memcpy(pixels + y * pitch + 2 * x, &px, 2);
        if (++x == w) {
            x = 0;
            y++;
        }
    }
};

// A 16-bit word of 1, 2 or 4 bits per pixel: its bytes in address order, the
// most significant bits of each byte first.
static void omapLcdPrvPackedPixels(const OmapLcd* lcd, OmapLcdPen& pen, uint16_t word, unsigned bpp)
{
    const unsigned mask = (1u << bpp) - 1;
    for (unsigned byte = 0; byte < 2; byte++) {
        const unsigned b = word >> (8 * byte) & 0xFF;
        for (int shift = 8 - int(bpp); shift >= 0; shift -= int(bpp))
            pen.put(lcd->pal[b >> shift & mask]);
    }
}

static void omapLcdPrvFetchData(OmapLcd* lcd)
{
    const uint32_t w = (lcd->timing[0] & TIMING_SIZE) + 1;
    const uint32_t h = (lcd->timing[1] & TIMING_SIZE) + 1;
    if (!lcd->mWindow)
        omapLcdPrvCreateWindow(lcd, w, h);
    const unsigned bpp = lcd->curDepth >= DEPTH_16BPP ? 16 : 1u << lcd->curDepth;
    SDL_LockSurface(lcd->mScreen);
    OmapLcdPen pen = {static_cast<uint8_t*>(lcd->mScreen->pixels), uint32_t(lcd->mScreen->pitch),
                      uint32_t(lcd->mScreen->w), uint32_t(lcd->mScreen->h), w, 0, 0};
    const uint32_t words = w * h * bpp / 16;
    for (uint32_t i = 0; i < words; i++) {
        const uint16_t word = omapLcdPrvRead16(lcd);
        if (bpp == 16)
            pen.put(word);
        else if (bpp == 8) {
            pen.put(lcd->pal[word & 0xFF]);
            pen.put(lcd->pal[word >> 8]);
        } else
            omapLcdPrvPackedPixels(lcd, pen, word, bpp);
    }
    lcd->status |= STATUS_DONE;
    lcd->dmaCtrl |= lcd->whichFrame ? DMA_END_F2 : DMA_END_F1;
    SDL_UnlockSurface(lcd->mScreen);
    SDL_BlitSurface(lcd->mScreen, nullptr, SDL_GetWindowSurface(lcd->mWindow), nullptr);
    SDL_UpdateWindowSurface(lcd->mWindow);
}

static void omapLcdPrvStartFrame(OmapLcd* lcd)
{
    lcd->status &= ~(STATUS_DONE | STATUS_LOADED);
    lcd->whichFrame = (lcd->dmaCtrl & DMA_TWO_BUFFERS) ? !lcd->whichFrame : 0;
    lcd->curAddr = lcd->dmaStart[lcd->whichFrame];
    const uint32_t plm = (lcd->ctrl & CTRL_PLM) >> CTRL_PLM_SHIFT;
    lcd->state = plm == CTRL_PLM_DATA_ONLY ? OmapLcdFetchingData : OmapLcdFetchingPalette;
}

void omapLcdPeriodic(OmapLcd* lcd)
{
    switch (lcd->state) {
    case OmapLcdOff:
        if (lcd->ctrl & CTRL_EN)
            lcd->state = OmapLcdResting;
        break;
    case OmapLcdResting:
        if (lcd->ctrl & CTRL_EN)
            omapLcdPrvStartFrame(lcd);
        else {
            lcd->status |= STATUS_DONE;
            lcd->state = OmapLcdOff;
        }
        break;
    case OmapLcdFetchingPalette:
        omapLcdPrvFetchPalette(lcd);
        lcd->state = OmapLcdFetchingData;
        break;
    case OmapLcdFetchingData:
        omapLcdPrvFetchData(lcd);
        lcd->state = OmapLcdResting;
        break;
    }
    omapLcdPrvIrqsRecalc(lcd);
}

static bool omapLcdPrvReg(OmapLcd* lcd, uint32_t off, bool write, uint32_t& v)
{
    switch (off) {
    case reg::LCD_CONTROL:
        if (!write) {
            v = lcd->ctrl;
            return true;
        }
        // Writing the controller off while it is off reports it done.
        if (!(lcd->ctrl & CTRL_EN) && !(v & CTRL_EN))
            lcd->status |= STATUS_DONE;
        lcd->ctrl = v & CTRL_MASK;
        return true;
    case reg::LCD_TIMING0 ... reg::LCD_TIMING2: omapRegPlain(lcd->timing[off / 4 - 1], ~0u, write, v); return true;
    case reg::LCD_STATUS:
        if (!write) {
            v = lcd->status;
            return true;
        }
        if (v & STATUS_VS)
            lcd->status &= ~STATUS_VS;
        omapLcdPrvIrqsRecalc(lcd);
        return true;
    case reg::LCD_SUBPANEL: omapRegPlain(lcd->subpanel, SUBPANEL_MASK, write, v); return true;
    default: return false;
    }
}

// The four addresses of the LCD DMA, each reached as a low and a high half.
static uint32_t& omapLcdPrvDmaAddr(OmapLcd* lcd, unsigned i)
{
    switch (i) {
    case 0: return lcd->dmaStart[0];
    case 1: return lcd->dmaEnd[0];
    case 2: return lcd->dmaStart[1];
    default: return lcd->dmaEnd[1];
    }
}

static bool omapLcdPrvDmaReg(OmapLcd* lcd, uint32_t off, bool write, uint32_t& v)
{
    if (off == reg::LCDDMA_CTRL) {
        omapRegPlain(lcd->dmaCtrl, DMA_MASK, write, v);
        return true;
    }
    if (off < reg::LCDDMA_TOP_F1_L || off > reg::LCDDMA_BOT_F2_U)
        return false;
    const unsigned half = (off - reg::LCDDMA_TOP_F1_L) / 2;
    uint32_t& addr = omapLcdPrvDmaAddr(lcd, half / 2);
    const unsigned shift = 16 * (half % 2);
    if (write)
        addr = (addr & ~(0xFFFFu << shift)) | (v & 0xFFFF) << shift;
    else
        v = addr >> shift & 0xFFFF;
    return true;
}

static constexpr OmapRegBlock<OmapLcd> kBlock = {"omapLcdPrvMemAccessF", OMAP_ACCESS_4 | OMAP_ACCESS_ANY_ADDR,
                                                 (OMAP_LCD_SIZE - 1) & ~3u, omapLcdPrvReg};
// 16-bit registers; the block is aligned to 32 bytes.
static constexpr OmapRegBlock<OmapLcd> kDmaBlock = {"omapLcdPrvDmaMemAccessF", OMAP_ACCESS_2 | OMAP_ACCESS_ANY_ADDR,
                                                    0x1E, omapLcdPrvDmaReg};

OmapLcd* omapLcdInit(ArmMem* physMem, SocIc* ic, bool hardGrafArea)
{
    OmapLcd* lcd = unitAlloc<OmapLcd>("cannot alloc LCD");
    lcd->mem = physMem;
    lcd->ic = ic;
    lcd->hardGrafArea = hardGrafArea;
    unitRegionAdd(physMem, OMAP_LCD_BASE, OMAP_LCD_SIZE, omapRegBlockAccessF<OmapLcd, kBlock>, lcd,
                  "cannot add LCD to MEM\n");
    unitRegionAdd(physMem, OMAP_LCD_DMA_BASE, OMAP_LCD_DMA_SIZE, omapRegBlockAccessF<OmapLcd, kDmaBlock>, lcd,
                  "cannot add LCD DMA to MEM\n");
    omapLcdPrvIrqsRecalc(lcd);
    return lcd;
}

SDL_Window* omapLcdWindow(const OmapLcd* lcd)
{
    return lcd->mWindow;
}
