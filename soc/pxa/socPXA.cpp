// The PXA system-on-chip: socInit assembles the units around the core in a
// fixed order (the bus searches its regions in the order they were added, so
// RAM comes first), and socRun is the emulator's main loop, one guest
// instruction per turn with the units ticked at fixed power-of-two periods.
#include "socPXA.h"

#include "CPU.h"
#include "RAM.h"
#include "ROM.h"
#include "device.h"
#include "keys.h"
#include "mem.h"
#include "pxa_DMA.h"
#include "pxa_GPIO.h"
#include "pxa_IC.h"
#include "pxa_LCD.h"
#include "pxa_PwrClk.h"
#include "pxa_RTC.h"
#include "pxa_TIMR.h"
#include "pxa255_DSP.h"
#include "pxa255_UDC.h"
#include "pxa270_KPC.h"
#include "pxa270_UDC.h"
#include "pxa270_WMMX.h"
#include "util.h"
#include "vSD.h"

#include <SDL.h>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <new>
#include <unistd.h>

static constexpr uint32_t CACHE_TYPE_XSCALE = 0x0B16A16A;
// SDL_INIT_EVERYTHING: timer, audio, video, events, joystick, haptic, game
// controller and sensor.
static constexpr uint32_t SDL_INIT_ALL = 0xF231;
static_assert(SDL_INIT_ALL == SDL_INIT_EVERYTHING);

// Run-loop periods: a unit runs on the turns whose counter has these low bits
// clear. Each is a multiple of PERIOD_TIMR (socRun relies on it).
static constexpr uint32_t PERIOD_TIMR = 0x7;
static constexpr uint32_t PERIOD_DMA = 0xFF;
static constexpr uint32_t PERIOD_LCD = 0x1FFF;
static constexpr uint32_t PERIOD_RTC = 0xFFFFFF;  // 2^24 turns make a second
static constexpr uint32_t PERIOD_HOST_EVENT = 0xFFFF;
static_assert((PERIOD_DMA & PERIOD_LCD & PERIOD_RTC & PERIOD_HOST_EVENT & PERIOD_TIMR) == PERIOD_TIMR);

static bool mMouseDown;

#ifdef ORVEX_REPORT_TURNS
// Benchmark builds count the turns and print the count when the emulation
// stops; every stop ends in abort, so the line comes from its signal.
static uint64_t mTurns;

static void socPrvReportTurns(int)
{
    char line[32];
    const int n = snprintf(line, sizeof line, "turns %llu\n", (unsigned long long)mTurns);
    if (write(STDERR_FILENO, line, size_t(n)) < 0)
        return;
}
#endif

// Memory starts zeroed, so that every run of a ROM starts from the same state.
static uint32_t* socPrvAllocSpace(uint32_t size, const char* failMsg)
{
    uint32_t* buf = new (std::nothrow) uint32_t[size / sizeof(uint32_t)]();
    if (!buf) {
        fputs(failMsg, stderr);
        abort();
    }
    return buf;
}

// The RAM buffer is mapped twice: at RAM_BASE and directly above itself.
static void socPrvRamInit(SoC* soc)
{
    const uint32_t size = deviceGetRamSize();
    uint32_t* buf = socPrvAllocSpace(size, "cannot alloc RAM space\n");
    soc->ram = ramInit(soc->mem, RAM_BASE, size, buf);
    soc->ramMirror = ramInit(soc->mem, RAM_BASE + size, size, buf);
}

static void socPrvSdlInit()
{
    if (SDL_Init(SDL_INIT_ALL) < 0) {
        printf("Couldn't initialize SDL: %s\n", SDL_GetError());
        exit(1);
    }
    atexit(SDL_Quit);
}

SoC* socInit(void** romPieces, const uint32_t* romPieceSizes, uint32_t romNumPieces, uint32_t sdNumSectors,
             SdSectorR sdR, SdSectorW sdW, FILE* nandFile, int gdbPort, uint_fast8_t socRev)
{
    const bool gen2 = socRev == 2;
    const uint32_t cpuid = gen2 ? CPUID_PXA270 : socRev == 1 ? CPUID_PXA260 : CPUID_PXA255;
    SoC* soc = unitAlloc<SoC>("cannot alloc SOC");
    soc->mem = memInit();
    soc->cpu = cpuInit(ROM_BASE, soc->mem, true, false, gdbPort, cpuid, CACHE_TYPE_XSCALE);
    socPrvRamInit(soc);
    soc->rom = romInit(soc->mem, ROM_BASE, romPieces, romPieceSizes, romNumPieces, deviceGetRomMemType());
    soc->ic = socIcInit(soc->cpu, soc->mem, socRev);
    soc->dma = socDmaInit(soc->mem, soc->ic);
    if (gen2) {
        soc->wmmx = pxa270wmmxInit(soc->cpu);
        soc->kpc = pxaKpcInit(soc->mem, soc->ic);
        soc->sram = ramInit(soc->mem, SRAM_BASE, SRAM_SIZE, socPrvAllocSpace(SRAM_SIZE, "cannot alloc SRAM space\n"));
    } else
        soc->dsp = pxa255dspInit(soc->cpu);
    soc->gpio = socGpioInit(soc->mem, soc->ic, socRev);
    soc->tmr = pxaTimrInit(soc->mem, soc->ic);
    soc->rtc = pxaRtcInit(soc->mem, soc->ic);
    soc->pwrClk = pxaPwrClkInit(soc->cpu, soc->mem);
    if (gen2)
        soc->udc2 = pxa270UdcInit(soc->mem, soc->ic, soc->dma);
    else
        soc->udc1 = pxa255UdcInit(soc->mem, soc->ic, soc->dma);
    soc->lcd = pxaLcdInit(soc->mem, soc->ic, deviceHasGrafArea());
    // Every PXA board's key matrix has pull-ups.
    soc->kp = keypadInit(soc->gpio, true);
    // An empty SD image gives no card.
    if (sdNumSectors) {
        soc->vSD = vsdInit(sdR, sdW, sdNumSectors);
        if (!soc->vSD) {
            fputs("Cannot init vSD", stderr);
            abort();
        }
    }

    SocPeriphs sp = {};
    sp.mem = soc->mem;
    sp.gpio = soc->gpio;
    sp.kpc = gen2 ? soc->kpc : nullptr;
    deviceSetup(&sp, soc->kp, soc->vSD, nandFile);

    socPrvSdlInit();
    return soc;
}

// One pending host event, if any.
static void socPrvHostEvent(SoC* soc)
{
    SDL_Event ev;
    if (!SDL_PollEvent(&ev))
        return;
    switch (ev.type) {
    case SDL_QUIT: exit(0);
    case SDL_KEYDOWN:
    case SDL_KEYUP: {
        // Auto-repeat presses pass as presses.
        const bool down = ev.type == SDL_KEYDOWN;
        deviceKey(uint32_t(ev.key.keysym.sym), down);
        keypadSdlKeyEvt(soc->kp, uint32_t(ev.key.keysym.sym), down);
        break;
    }
    case SDL_MOUSEBUTTONDOWN:
        if (ev.button.button == SDL_BUTTON_LEFT) {
            mMouseDown = true;
            deviceTouch(ev.button.x, ev.button.y);
        }
        break;
    case SDL_MOUSEMOTION:
        if (mMouseDown)
            deviceTouch(ev.motion.x, ev.motion.y);
        break;
    case SDL_MOUSEBUTTONUP:
        if (ev.button.button == SDL_BUTTON_LEFT) {
            mMouseDown = false;
            deviceTouch(-1, -1);
        }
        break;
    }
}

void socRun(SoC* soc)
{
    // The schedule is masks of the counter's low bits, so it runs on unchanged
    // when the counter wraps.
    uint32_t cycles = 0;
#ifdef ORVEX_REPORT_TURNS
    signal(SIGABRT, socPrvReportTurns);
#endif
    for (;;) {
        cycles++;
#ifdef ORVEX_REPORT_TURNS
        mTurns++;
#endif
        // Every period is a multiple of the timer's, so on seven turns of
        // eight one test finds that nothing but the board and the CPU is due.
        const bool unitsDue = !(cycles & PERIOD_TIMR);
        if (unitsDue) [[unlikely]] {
            pxaTimrTick(soc->tmr);
            if (!(cycles & PERIOD_DMA))
                socDmaPeriodic(soc->dma);
        }
        devicePeriodic(cycles);
        if (unitsDue) [[unlikely]] {
            if (!(cycles & PERIOD_LCD))
                pxaLcdFrame(soc->lcd);
            if (!(cycles & PERIOD_RTC))
                pxaRtcUpdate(soc->rtc);
            if (!(cycles & PERIOD_HOST_EVENT))
                socPrvHostEvent(soc);
        }
        cpuCycle(soc->cpu);
    }
}
