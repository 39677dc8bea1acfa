// PXA LCD controller. Only DMA channel 0 is walked: each step of the state
// machine fetches a frame descriptor, moves its data (a palette load, or a
// frame) or finishes it, so a descriptor takes three steps. The registers of
// channels 1 to 6 are storage. Of the frames only every 64th is converted
// into the host window; the others cost one step and no memory reads.
//
// LCCR0's mask bits work the other way round from the manual's: a set bit
// adds its status bits to those that interrupt, on top of a fixed base that
// lets start of frame and quick disable through but not end of frame.
//
// The host display: an SDL window and an RGB565 surface of the screen's size,
// made at the first drawn frame and kept for the rest of the run. The window
// is taller than the screen on boards with a writing area below it, which
// stays empty. A picture is complete after width x height pixels, whether
// they came from one frame or several. When the guest changes the geometry
// after the window exists, the picture still follows the registers, and
// whatever falls outside the surface is dropped.
#include "pxa_LCD.h"

#include "pxa_IC.h"
#include "util.h"

#include <SDL.h>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace reg {
constexpr uint32_t LCCR0 = 0x000;
constexpr uint32_t LCCR5 = 0x014;   // LCCR0-LCCR5 4 bytes apart
constexpr uint32_t FBR0 = 0x020;
constexpr uint32_t FBR4 = 0x030;
constexpr uint32_t LCSR = 0x038;
constexpr uint32_t LIICR = 0x03C;
constexpr uint32_t TRGBR = 0x040;
constexpr uint32_t TCR = 0x044;
constexpr uint32_t FBR5 = 0x110;
constexpr uint32_t FBR6 = 0x114;
// FDADR, FSADR, FIDR and LDCMD of each channel, 16 bytes a channel.
constexpr uint32_t FDADR0 = 0x200;
constexpr uint32_t LDCMD6 = 0x26C;
}  // namespace reg

enum : unsigned { CH_FDADR, CH_FSADR, CH_FIDR, CH_LDCMD };

// LCCR0
static constexpr uint32_t LCCR0_ENB = 1u << 0;
static constexpr uint32_t LCCR0_IUM = 1u << 5;
static constexpr uint32_t LCCR0_DIS = 1u << 10;
static constexpr uint32_t LCCR0_QDM = 1u << 11;
static constexpr uint32_t LCCR0_BM = 1u << 20;
static constexpr uint32_t LCCR0_OUM = 1u << 21;
// LCCR1, LCCR2: pixels per line and lines per panel, minus one
static constexpr uint32_t LCCR_PPL_LPP = 0x3FF;
// LCCR3
static constexpr unsigned LCCR3_BPP_SHIFT = 24;
static constexpr uint32_t LCCR3_BPP = 7;

// LCSR
static constexpr uint16_t LCSR_LDD = 0x0001;   // disable done
static constexpr uint16_t LCSR_SOF = 0x0002;   // start of frame
static constexpr uint16_t LCSR_IU = 0x0030;    // input FIFO underrun, lower and upper
static constexpr uint16_t LCSR_OU = 0x0040;    // output FIFO underrun
static constexpr uint16_t LCSR_QD = 0x0080;    // quick disable
static constexpr uint16_t LCSR_EOF = 0x0100;   // end of frame
static constexpr uint16_t LCSR_BS = 0x0200;    // branch taken
static constexpr uint16_t UNMASKABLE_INTS = 0x7C8E;

// FBRn
static constexpr uint32_t FBR_BRA = 1u << 0;
static constexpr uint32_t FBR_BINT = 1u << 1;
static constexpr uint32_t DESCR_ADDR = ~0xFu;

// LDCMDn
static constexpr uint32_t LDCMD_LEN = 0xFFFFF;
static constexpr uint32_t LDCMD_EOFINT = 1u << 21;
static constexpr uint32_t LDCMD_SOFINT = 1u << 22;
static constexpr uint32_t LDCMD_PAL = 1u << 26;

static constexpr unsigned NUM_CHANNELS = 7;
static constexpr unsigned PALETTE_ENTRIES = 256;
static constexpr uint32_t PALETTE_BYTES = 2 * PALETTE_ENTRIES;
static constexpr unsigned FORMAT_16BPP = 4;
static constexpr uint32_t FRAMES_PER_DRAWN = 64;

enum : uint8_t { LCD_STATE_IDLE, LCD_STATE_DMA_0_START, LCD_STATE_DMA_0_END };

struct PxaLcd {
    SocIc* ic;
    ArmMem* mem;
    uint32_t lccr[6];
    uint32_t liicr, trgbr, tcr;
    uint32_t fbr[NUM_CHANNELS];
    uint32_t fdadr[NUM_CHANNELS];
    // Taken from the current descriptor; the guest only reads them.
    uint32_t fsadr[NUM_CHANNELS], fidr[NUM_CHANNELS], ldcmd[NUM_CHANNELS];
    uint16_t lcsr;
    uint16_t intMask;
    uint8_t state;
    bool intWasPending;  // the level the interrupt controller last got
    bool enbChanged;     // LCCR0 ENB changed since the last step
    uint16_t palette[PALETTE_ENTRIES];  // RGB565
    uint32_t frameNum;  // frame (not palette) descriptors processed
    bool hardGrafArea;

    // The host display.
    SDL_Window* mWindow;
    SDL_Surface* mScreen;
    uint32_t pixCnt;  // pixels stored into the current picture
    // While a picture is being filled: the locked surface's pixels, and the
    // position in the picture of the next pixel.
    uint8_t* dst;
    uint32_t pixX, pixY;
};

// The screen as the registers give it when a frame is drawn, and the surface
// it is drawn into, which may be smaller.
struct LcdPicture {
    uint32_t w, h;
    uint32_t clipW, clipH, pitch;
};

static void pxaLcdPrvUpdateInts(PxaLcd* lcd)
{
    const bool pending = lcd->lcsr & lcd->intMask;
    if (pending == lcd->intWasPending)
        return;
    lcd->intWasPending = pending;
    socIcInt(lcd->ic, PXA_I_LCD, pending);
}

// The bus's memories take accesses aligned to their size only; a descriptor
// or buffer address with its low bits set is read byte by byte.
static uint32_t pxaLcdPrvRead32(PxaLcd* lcd, uint32_t addr)
{
    uint8_t b[4];
    if (!(addr & 3))
        memAccess(lcd->mem, addr, 4, MEM_ACCESS_TYPE_READ, b);
    else
        for (unsigned i = 0; i < 4; i++)
            memAccess(lcd->mem, addr + i, 1, MEM_ACCESS_TYPE_READ, &b[i]);
    uint32_t v;
    memcpy(&v, b, 4);
    return v;
}

static void pxaLcdPrvCreateWindow(PxaLcd* lcd, uint32_t w, uint32_t h)
{
    fprintf(stderr, "SCREEN configured for %u x %u\n", (unsigned)w, (unsigned)h);
    const uint32_t winH = lcd->hardGrafArea ? h + ((w * 3) >> 3) : h;
    lcd->mWindow = SDL_CreateWindow("Orvex", SDL_WINDOWPOS_UNDEFINED, SDL_WINDOWPOS_UNDEFINED, int(w), int(winH), 0);
    if (!lcd->mWindow) {
        printf("Couldn't create window: %s\n", SDL_GetError());
        exit(-1);
    }
    lcd->mScreen = SDL_CreateRGBSurface(0, int(w), int(h), 16, 0xF800, 0x07E0, 0x001F, 0);
    if (!lcd->mScreen) {
        printf("Couldn't create screen surface: %s\n", SDL_GetError());
        exit(-1);
    }
}

// The window and its surface are made for the first drawn frame.
static LcdPicture pxaLcdPrvDrawTarget(PxaLcd* lcd)
{
    LcdPicture pic;
    pic.w = (lcd->lccr[1] & LCCR_PPL_LPP) + 1;
    pic.h = (lcd->lccr[2] & LCCR_PPL_LPP) + 1;
    if (!lcd->mWindow)
        pxaLcdPrvCreateWindow(lcd, pic.w, pic.h);
    pic.clipW = uint32_t(lcd->mScreen->w);
    pic.clipH = uint32_t(lcd->mScreen->h);
    pic.pitch = uint32_t(lcd->mScreen->pitch);
    return pic;
}

static void pxaLcdPrvPresent(PxaLcd* lcd)
{
    lcd->pixCnt = 0;
    SDL_UnlockSurface(lcd->mScreen);
    lcd->dst = nullptr;
    SDL_BlitSurface(lcd->mScreen, nullptr, SDL_GetWindowSurface(lcd->mWindow), nullptr);
    SDL_UpdateWindowSurface(lcd->mWindow);
}

static void pxaLcdPrvScreenDataPixel(PxaLcd* lcd, const LcdPicture& pic, uint16_t v)
{
    if (!lcd->pixCnt) {
        SDL_LockSurface(lcd->mScreen);
        lcd->dst = static_cast<uint8_t*>(lcd->mScreen->pixels);
        lcd->pixX = lcd->pixY = 0;
    }
    if (lcd->pixX < pic.clipW && lcd->pixY < pic.clipH)
        memcpy(lcd->dst + lcd->pixY * pic.pitch + 2 * lcd->pixX, &v, 2);
    if (++lcd->pixX >= pic.w) {
        lcd->pixX = 0;
        lcd->pixY++;
    }
    if (++lcd->pixCnt >= pic.w * pic.h)
        pxaLcdPrvPresent(lcd);
}

// Formats 0-3 are 1, 2, 4 and 8 bits of palette index per pixel, taken from
// the word's low bits upwards; format 4 is two RGB565 pixels, low half first.
// Formats 5-7 draw nothing.
static void pxaLcdPrvScreenDataDma(PxaLcd* lcd, uint32_t addr, uint32_t len)
{
    const unsigned format = (lcd->lccr[3] >> LCCR3_BPP_SHIFT) & LCCR3_BPP;
    const uint32_t words = len >> 2;
    if (format > FORMAT_16BPP || !words) {
        for (uint32_t i = 0; i < words; i++)
            pxaLcdPrvRead32(lcd, addr + 4 * i);
        return;
    }
    const LcdPicture pic = pxaLcdPrvDrawTarget(lcd);
    const unsigned bpp = 1u << format;
    const uint32_t index = (1u << bpp) - 1;
    for (uint32_t i = 0; i < words; i++) {
        const uint32_t word = pxaLcdPrvRead32(lcd, addr + 4 * i);
        if (format == FORMAT_16BPP) {
            pxaLcdPrvScreenDataPixel(lcd, pic, uint16_t(word));
            pxaLcdPrvScreenDataPixel(lcd, pic, uint16_t(word >> 16));
            continue;
        }
        for (unsigned shift = 0; shift < 32; shift += bpp)
            pxaLcdPrvScreenDataPixel(lcd, pic, lcd->palette[(word >> shift) & index]);
    }
}

// Whole words are read; the bytes land in the palette low byte first, and a
// final partial word gives only the bytes still wanted.
static void pxaLcdPrvPaletteLoad(PxaLcd* lcd, uint32_t addr, uint32_t len)
{
    uint8_t* pal = reinterpret_cast<uint8_t*>(lcd->palette);
    const uint32_t n = std::min(len, PALETTE_BYTES);
    for (uint32_t i = 0; i < n; i += 4) {
        const uint32_t word = pxaLcdPrvRead32(lcd, addr + i);
        memcpy(pal + i, &word, std::min<uint32_t>(4, n - i));
    }
}

static void pxaLcdPrvDescrFetch(PxaLcd* lcd)
{
    uint32_t addr = lcd->fdadr[0];  // its low bits are not masked
    if (lcd->fbr[0] & FBR_BRA) {
        lcd->fbr[0] &= ~FBR_BRA;
        if (lcd->fbr[0] & FBR_BINT)
            lcd->lcsr |= LCSR_BS;
        addr = lcd->fbr[0] & DESCR_ADDR;
    }
    lcd->fdadr[0] = pxaLcdPrvRead32(lcd, addr);
    lcd->fsadr[0] = pxaLcdPrvRead32(lcd, addr + 4);
    lcd->fidr[0] = pxaLcdPrvRead32(lcd, addr + 8);
    lcd->ldcmd[0] = pxaLcdPrvRead32(lcd, addr + 12);
}

static void pxaLcdPrvDescrTransfer(PxaLcd* lcd)
{
    if (lcd->ldcmd[0] & LDCMD_SOFINT)
        lcd->lcsr |= LCSR_SOF;
    const uint32_t len = lcd->ldcmd[0] & LDCMD_LEN;
    if (lcd->ldcmd[0] & LDCMD_PAL)
        pxaLcdPrvPaletteLoad(lcd, lcd->fsadr[0], len);
    else if (!(++lcd->frameNum % FRAMES_PER_DRAWN))
        pxaLcdPrvScreenDataDma(lcd, lcd->fsadr[0], len);
}

void pxaLcdFrame(PxaLcd* lcd)
{
    if (lcd->enbChanged) {
        if (!(lcd->lccr[0] & LCCR0_ENB)) {
            lcd->lcsr |= LCSR_QD;
            lcd->state = LCD_STATE_IDLE;
        }
        lcd->enbChanged = false;
    }
    if (lcd->lccr[0] & LCCR0_ENB) {
        if (lcd->lccr[0] & LCCR0_DIS) {
            lcd->state = LCD_STATE_IDLE;
            lcd->lcsr |= LCSR_LDD;
            lcd->lccr[0] &= ~LCCR0_ENB;
        } else {
            switch (lcd->state) {
            case LCD_STATE_IDLE:
                pxaLcdPrvDescrFetch(lcd);
                lcd->state = LCD_STATE_DMA_0_START;
                break;
            case LCD_STATE_DMA_0_START:
                pxaLcdPrvDescrTransfer(lcd);
                lcd->state = LCD_STATE_DMA_0_END;
                break;
            case LCD_STATE_DMA_0_END:
                if (lcd->ldcmd[0] & LDCMD_EOFINT)
                    lcd->lcsr |= LCSR_EOF;
                lcd->state = LCD_STATE_IDLE;
                break;
            }
        }
    }
    pxaLcdPrvUpdateInts(lcd);
}

static void pxaLcdPrvLccr0Write(PxaLcd* lcd, uint32_t v)
{
    if ((v ^ lcd->lccr[0]) & LCCR0_ENB)
        lcd->enbChanged = true;
    lcd->lccr[0] = v;
    lcd->intMask = UNMASKABLE_INTS;
    if (v & LCCR0_OUM)
        lcd->intMask |= LCSR_OU;
    if (v & LCCR0_BM)
        lcd->intMask |= LCSR_BS;
    if (v & LCCR0_QDM)
        lcd->intMask |= LCSR_LDD;
    if (v & LCCR0_IUM)
        lcd->intMask |= LCSR_IU;
    pxaLcdPrvUpdateInts(lcd);
}

static uint32_t pxaLcdPrvChannelRegRead(const PxaLcd* lcd, unsigned ch, unsigned r)
{
    switch (r) {
    case CH_FDADR: return lcd->fdadr[ch];
    case CH_FSADR: return lcd->fsadr[ch];
    case CH_FIDR: return lcd->fidr[ch];
    default: return lcd->ldcmd[ch];
    }
}

static uint32_t pxaLcdPrvRegRead(const PxaLcd* lcd, uint32_t off)
{
    switch (off) {
    case reg::LCCR0 ... reg::LCCR5: return lcd->lccr[off / 4];
    case reg::FBR0 ... reg::FBR4: return lcd->fbr[(off - reg::FBR0) / 4];
    case reg::LCSR: return lcd->lcsr;
    case reg::LIICR: return lcd->liicr;
    case reg::TRGBR: return lcd->trgbr;
    case reg::TCR: return lcd->tcr;
    case reg::FBR5: return lcd->fbr[5];
    case reg::FBR6: return lcd->fbr[6];
    case reg::FDADR0 ... reg::LDCMD6: return pxaLcdPrvChannelRegRead(lcd, (off - reg::FDADR0) / 16, (off / 4) & 3);
    default: return 0;
    }
}

static void pxaLcdPrvRegWrite(PxaLcd* lcd, uint32_t off, uint32_t v)
{
    switch (off) {
    case reg::LCCR0: pxaLcdPrvLccr0Write(lcd, v); break;
    case reg::LCCR0 + 4 ... reg::LCCR5: lcd->lccr[off / 4] = v; break;
    case reg::FBR0 ... reg::FBR4: lcd->fbr[(off - reg::FBR0) / 4] = v; break;
    case reg::LCSR:
        lcd->lcsr &= uint16_t(~v);
        pxaLcdPrvUpdateInts(lcd);
        break;
    case reg::LIICR: lcd->liicr = v; break;
    case reg::TRGBR: lcd->trgbr = v; break;
    case reg::TCR: lcd->tcr = v; break;
    case reg::FBR5: lcd->fbr[5] = v; break;
    case reg::FBR6: lcd->fbr[6] = v; break;
    case reg::FDADR0 ... reg::LDCMD6:
        // FSADR, FIDR and LDCMD come from the descriptors only.
        if (((off / 4) & 3) == CH_FDADR)
            lcd->fdadr[(off - reg::FDADR0) / 16] = v;
        break;
    }
}

static bool pxaLcdPrvMemAccessF(void* userData, uint32_t pa, uint_fast8_t size, bool write, void* buf)
{
    PxaLcd* lcd = static_cast<PxaLcd*>(userData);
    if (size != 4)
        return unitBadAccess("pxaLcdPrvMemAccessF", write, size, pa);
    const uint32_t off = (pa - PXA_LCD_BASE) & ~3u;
    uint32_t v;
    if (write) {
        memcpy(&v, buf, 4);
        pxaLcdPrvRegWrite(lcd, off, v);
    } else {
        v = pxaLcdPrvRegRead(lcd, off);
        memcpy(buf, &v, 4);
    }
    return true;
}

PxaLcd* pxaLcdInit(ArmMem* physMem, SocIc* ic, bool hardGrafArea)
{
    PxaLcd* lcd = unitAlloc<PxaLcd>("cannot alloc LCD");
    lcd->ic = ic;
    lcd->mem = physMem;
    lcd->hardGrafArea = hardGrafArea;
    lcd->intMask = UNMASKABLE_INTS;
    unitRegionAdd(physMem, PXA_LCD_BASE, PXA_LCD_SIZE, pxaLcdPrvMemAccessF, lcd, "cannot add LCD to MEM\n");
    return lcd;
}

SDL_Window* pxaLcdWindow(const PxaLcd* lcd)
{
    return lcd->mWindow;
}
