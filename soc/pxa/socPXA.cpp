// The PXA system-on-chip: socInit assembles the units around the core in a
// fixed order (the bus searches its regions in the order they were added, so
// RAM comes first), and socRun is the emulator's main loop, one guest
// instruction per turn with the units called at fixed power-of-two periods and
// the CPU run alone in the stretches between.
#include "socPXA.h"

#include "CPU.h"
#include "RAM.h"
#include "ROM.h"
#include "device.h"
#include "keys.h"
#include "mem.h"
#include "pxa_AC97.h"
#include "pxa_DMA.h"
#include "pxa_GPIO.h"
#include "pxa_I2C.h"
#include "pxa_I2S.h"
#include "pxa_IC.h"
#include "pxa_LCD.h"
#include "pxa_MMC.h"
#include "pxa_MemCtrl.h"
#include "pxa_PWM.h"
#include "pxa_PwrClk.h"
#include "pxa_RTC.h"
#include "pxa_SSP.h"
#include "pxa_TIMR.h"
#include "pxa_UART.h"
#include "pxa255_DSP.h"
#include "pxa255_UDC.h"
#include "pxa270_IMC.h"
#include "pxa270_KPC.h"
#include "pxa270_UDC.h"
#include "pxa270_WMMX.h"
#include "util.h"
#include "vSD.h"
#include "socHostEvents.h"

#include <SDL.h>
#include <algorithm>
#include <array>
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
// clear. Each is a multiple of PERIOD_UNITS, the shortest, that of the SSPs,
// the DMA controller and the UARTs (socRun relies on it); while all of these
// are idle the next is PERIOD_OTHERS. The OS timer keeps its own turn (its
// next match).
static constexpr uint32_t PERIOD_SSP = 0xFF;
static constexpr uint32_t PERIOD_DMA = 0xFF;
static constexpr uint32_t PERIOD_I2S = 0x7FF;
static constexpr uint32_t PERIOD_UART = 0xFF;
static constexpr uint32_t PERIOD_LCD = 0x1FFF;
static constexpr uint32_t PERIOD_RTC = 0xFFFFFF;  // 2^24 turns make a second
static constexpr uint32_t PERIOD_HOST_EVENT = 0xFFFF;
static constexpr uint32_t PERIOD_UNITS = PERIOD_SSP & PERIOD_DMA & PERIOD_UART;
static_assert((PERIOD_SSP & PERIOD_DMA & PERIOD_I2S & PERIOD_UART & PERIOD_LCD & PERIOD_RTC & PERIOD_HOST_EVENT) ==
              PERIOD_UNITS);
static constexpr uint32_t PERIOD_OTHERS = PERIOD_I2S & PERIOD_LCD & PERIOD_RTC & PERIOD_HOST_EVENT;
static_assert(PERIOD_OTHERS == PERIOD_I2S);
static_assert((PERIOD_UNITS & (PERIOD_UNITS + 1)) == 0, "a mask of low bits");


#ifdef ORVEX_REPORT_TURNS
// Benchmark builds count the turns and print the count when the emulation
// stops; every stop ends in abort, so the line comes from its signal. mTurns
// counts the turns of the CPU runs that ended; the stop came in the step of a
// run or in the periodic calls of the turn that starts the next one, and
// that turn counts too.
static uint64_t mTurns;
static const ArmCpu* mTurnsCpu;

static void socPrvReportTurns(int)
{
    char line[32];
    const uint64_t turns = mTurns + cpuRunDone(mTurnsCpu) + 1;
    const int n = snprintf(line, sizeof line, "turns %llu\n", (unsigned long long)turns);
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

// PWM0 and PWM1; the PXA27x adds PWM2 and PWM3 in the upper halves of their
// blocks.
static void socPrvPwmInit(SoC* soc, bool gen2)
{
    soc->pwm[0] = pxaPwmInit(soc->mem, PXA_PWM0_BASE);
    soc->pwm[1] = pxaPwmInit(soc->mem, PXA_PWM1_BASE);
    if (gen2) {
        soc->pwm[2] = pxaPwmInit(soc->mem, PXA_PWM2_BASE);
        soc->pwm[3] = pxaPwmInit(soc->mem, PXA_PWM3_BASE);
    }
}

// The UARTs the chip has (null where it lacks one), in the order they step.
static std::array<SocUart*, 4> socPrvUarts(const SoC* soc)
{
    return {soc->ffUart, soc->hwUart, soc->stUart, soc->btUart};
}

// FFUART, HWUART (not on the PXA27x), STUART, BTUART: the order of their
// bus regions.
static void socPrvUartsInit(SoC* soc, bool gen2)
{
    soc->ffUart = socUartInit(soc->mem, soc->ic, PXA_FFUART_BASE, PXA_I_FFUART);
    if (!gen2)
        soc->hwUart = socUartInit(soc->mem, soc->ic, PXA_HWUART_BASE, PXA_I_HWUART);
    soc->stUart = socUartInit(soc->mem, soc->ic, PXA_STUART_BASE, PXA_I_STUART);
    soc->btUart = socUartInit(soc->mem, soc->ic, PXA_BTUART_BASE, PXA_I_BTUART);
}

// SSP1 on every revision; then NSSP, the PXA25x-type USB device controller
// and, on the PXA26x, ASSP; or, on the PXA27x, SSP2, SSP3 and its own USB
// device controller: the order of their bus regions.
static void socPrvSspsAndUdcInit(SoC* soc, uint_fast8_t socRev)
{
    soc->ssp[0] = socSspInit(soc->mem, soc->ic, soc->dma, PXA_SSP1_BASE, PXA_I_SSP, DMA_CMR_SSP_RX);
    if (socRev != 2) {
        soc->ssp[1] = socSspInit(soc->mem, soc->ic, soc->dma, PXA_NSSP_BASE, PXA_I_NSSP, DMA_CMR_NSSP_RX);
        soc->udc1 = pxa255UdcInit(soc->mem, soc->ic, soc->dma);
        if (socRev == 1)
            soc->ssp[2] = socSspInit(soc->mem, soc->ic, soc->dma, PXA_ASSP_BASE, PXA_I_ASSP, DMA_CMR_ASSP_RX);
    } else {
        soc->ssp[1] = socSspInit(soc->mem, soc->ic, soc->dma, PXA_SSP2_BASE, PXA_I_SSP2, DMA_CMR_SSP2_RX);
        soc->ssp[2] = socSspInit(soc->mem, soc->ic, soc->dma, PXA_SSP3_BASE, PXA_I_SSP3, DMA_CMR_SSP3_RX);
        soc->udc2 = pxa270UdcInit(soc->mem, soc->ic, soc->dma);
    }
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
    soc->clock.cpu = soc->cpu;
    socDmaSetWake(soc->dma, {&soc->clock, PERIOD_DMA});
    if (gen2) {
        soc->wmmx = pxa270wmmxInit(soc->cpu);
        soc->imc = pxaImcInit(soc->mem);
        soc->kpc = pxaKpcInit(soc->mem, soc->ic);
        soc->sram = ramInit(soc->mem, SRAM_BASE, SRAM_SIZE, socPrvAllocSpace(SRAM_SIZE, "cannot alloc SRAM space\n"));
    } else
        soc->dsp = pxa255dspInit(soc->cpu);
    soc->gpio = socGpioInit(soc->mem, soc->ic, socRev);
    soc->tmr = pxaTimrInit(soc->mem, soc->ic, &soc->clock);
    soc->rtc = pxaRtcInit(soc->mem, soc->ic);
    socPrvUartsInit(soc, gen2);
    soc->pwrClk = pxaPwrClkInit(soc->cpu, soc->mem);
    soc->i2c = socI2cInit(soc->mem, soc->ic, soc->dma);
    soc->memCtrl = pxaMemCtrlrInit(soc->mem, socRev);
    soc->ac97 = socAC97Init(soc->mem, soc->ic, soc->dma);
    socPrvSspsAndUdcInit(soc, socRev);
    for (SocSsp* ssp : soc->ssp)
        if (ssp)
            socSspSetWake(ssp, {&soc->clock, PERIOD_SSP});
    for (SocUart* uart : socPrvUarts(soc))
        if (uart)
            socUartSetWake(uart, {&soc->clock, PERIOD_UART});
    soc->i2s = socI2sInit(soc->mem, soc->ic, soc->dma);
    socPrvPwmInit(soc, gen2);
    soc->mmc = pxaMmcInit(soc->mem, soc->ic, soc->dma);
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
        pxaMmcInsert(soc->mmc, soc->vSD);
    }

    SocPeriphs sp = {};
    sp.mem = soc->mem;
    sp.gpio = soc->gpio;
    sp.ac97 = soc->ac97;
    sp.i2c = soc->i2c;
    sp.i2s = soc->i2s;
    sp.ssp = soc->ssp[0];
    sp.ssp2 = soc->ssp[1];
    sp.ssp3 = soc->ssp[2];
    sp.uarts[0] = soc->ffUart;
    sp.uarts[1] = soc->hwUart;
    sp.uarts[2] = soc->stUart;
    sp.uarts[3] = soc->btUart;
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
    default:
        socStylusEvent(ev);
        break;
    }
}

static void socPrvSspPeriodic(SoC* soc)
{
    for (SocSsp* ssp : soc->ssp)
        if (ssp)
            socSspPeriodic(ssp);
}

static void socPrvUartProcess(SoC* soc)
{
    for (SocUart* uart : socPrvUarts(soc))
        if (uart)
            socUartProcess(uart);
}

// Whether the steps of the SSPs, the DMA controller and the UARTs would all
// change nothing: then the run loop leaves them out. A unit that has work
// again ends the stretch before its next step's turn (socWakeUp).
static bool socPrvUnitsIdle(const SoC* soc)
{
    for (const SocSsp* ssp : soc->ssp)
        if (ssp && !socSspIdle(ssp))
            return false;
    for (const SocUart* uart : socPrvUarts(soc))
        if (uart && !socUartIdle(uart))
            return false;
    return socDmaIdle(soc->dma);
}

static inline void socPrvCountTurns(uint32_t n)
{
#ifdef ORVEX_REPORT_TURNS
    mTurns += n;
#else
    (void)n;
#endif
}

// The periodic calls of turn `turn`, in their fixed order: the units due,
// with the board's hook among them when `turn` has the bits of `boardMask`
// clear.
static void socPrvFullTurn(SoC* soc, uint32_t turn, uint32_t boardMask)
{
    if (turn == pxaTimrEventTurn(soc->tmr))
        pxaTimrEvent(soc->tmr);
    const bool unitsDue = !(turn & PERIOD_UNITS);
    if (unitsDue) {
        if (!(turn & PERIOD_SSP))
            socPrvSspPeriodic(soc);
        if (!(turn & PERIOD_DMA))
            socDmaPeriodic(soc->dma);
        if (!(turn & PERIOD_I2S))
            socI2sPeriodic(soc->i2s);
        if (!(turn & PERIOD_UART))
            socPrvUartProcess(soc);
    }
    if (!(turn & boardMask))
        devicePeriodic(turn);
    if (unitsDue) {
        if (!(turn & PERIOD_LCD))
            pxaLcdFrame(soc->lcd);
        if (!(turn & PERIOD_RTC))
            pxaRtcUpdate(soc->rtc);
        if (!(turn & PERIOD_HOST_EVENT))
            socPrvHostEvent(soc);
    }
}

// On turn T the units due run first, then the board's hook, then the CPU's
// step T. Between two turns with periodic work (full turns) the CPU runs
// alone, in one cpuRun that begins with the full turn's own step. The next
// full turn is the nearest of: the next multiple of the shortest unit period
// (of the next one, PERIOD_OTHERS, while the units of the shortest are all
// idle), the next turn the board's hook has work on (the trailing ones of its
// mask: it has work only on turns with those bits clear), and the OS timer's
// event. A guest access that brings the timer's event nearer, or that gives
// an idle unit work, cuts the run short (socClockEventIn, socWakeUp), so the
// stretch ends before that turn's step all the same. The schedule is masks of the counter's low bits and the timer's turn
// is compared for equality, so it runs on unchanged when the counter wraps.
void socRun(SoC* soc)
{
    ArmCpu* const cpu = soc->cpu;
    SocClock* const clock = &soc->clock;
#ifdef ORVEX_REPORT_TURNS
    mTurnsCpu = cpu;
    signal(SIGABRT, socPrvReportTurns);
#endif
    const uint32_t mask = devicePeriodicMask();
    const uint32_t boardMask = mask & ~(mask + 1);
    // The shorter of the two periods as a mask of low bits: the turns after
    // turn T before the next multiple of it are ~T & periodic.
    const uint32_t periodic = PERIOD_UNITS & boardMask;
    const uint32_t periodicIdle = PERIOD_OTHERS & boardMask;
    // Every entry counts the turns from 1 again, as the board's hook sees
    // them; the timer keeps its count across.
    pxaTimrRestartTurns(soc->tmr, 0);
    uint32_t turn = 0;  // the last turn that ran
    for (;;) {
        clock->base = ++turn;
        socPrvFullTurn(soc, turn, boardMask);
        // The full turn's step, then the CPU-only turns before the next one.
        const uint32_t quiet = socPrvUnitsIdle(soc) ? periodicIdle : periodic;
        const uint32_t cpuOnlyTurns = std::min(~turn & quiet, pxaTimrEventTurn(soc->tmr) - turn - 1);
        const uint32_t ran = cpuRun(cpu, cpuOnlyTurns + 1);
        socPrvCountTurns(ran);
        turn += ran - 1;
    }
}
