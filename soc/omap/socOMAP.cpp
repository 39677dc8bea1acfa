// The OMAP system-on-chip: socInit assembles the units around the core in a
// fixed order (the bus searches its regions in the order they were added, so
// the SRAM and RAM come first), and socRun is the emulator's main loop, one
// guest instruction per turn with the units ticked at fixed power-of-two
// periods; between them the CPU runs in stretches, up to the next turn with
// work or the MPU timers' next expiry.
#include "socOMAP.h"

#include "CPU.h"
#include "RAM.h"
#include "ROM.h"
#include "device.h"
#include "keys.h"
#include "mem.h"
#include "omap_32kTMR.h"
#include "omap_Camera.h"
#include "omap_DMA.h"
#include "omap_GPIO.h"
#include "omap_I2C.h"
#include "omap_IC.h"
#include "omap_LCD.h"
#include "omap_MMC.h"
#include "omap_McBSP.h"
#include "omap_Misc.h"
#include "omap_PWL.h"
#include "omap_PWT.h"
#include "omap_RTC.h"
#include "omap_TMR.h"
#include "omap_UART.h"
#include "omap_ULPD.h"
#include "omap_USB.h"
#include "omap_WDT.h"
#include "omap_uWire.h"
#include "util.h"
#include "vSD.h"
#include "socHostEvents.h"

#include <SDL.h>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <new>

// SDL_INIT_EVERYTHING: timer, audio, video, events, joystick, haptic, game
// controller and sensor.
static constexpr uint32_t SDL_INIT_ALL = 0xF231;
static_assert(SDL_INIT_ALL == SDL_INIT_EVERYTHING);

static constexpr uint8_t kTmrIrq[3] = {OMAP_I_TIMER_1, OMAP_I_TIMER_2, OMAP_I_TIMER_3};
// Each McBSP's RX interrupt and RX DMA request follow its TX ones.
static constexpr uint32_t kMcBspBase[3] = {0xE1011800, 0xFFFB1000, 0xE1017000};
static constexpr uint8_t kMcBspIrqTx[3] = {OMAP_I_McBSP_1_TX, OMAP_I_McBSP_2_TX, OMAP_I_McBSP_3_TX};
static constexpr uint8_t kMcBspDmaTx[3] = {DMA_REQ_McBSP_1_TX, DMA_REQ_McBSP_2_TX, DMA_REQ_McBSP_3_TX};

// Run-loop periods: a unit runs on the turns whose counter has these low bits
// clear.
static constexpr uint32_t PERIOD_DMA_UWIRE = 0x3FF;
static constexpr uint32_t PERIOD_McBSP = 0x3FFF;
static constexpr uint32_t PERIOD_WDT_32K = 0xFFF;
static constexpr uint32_t PERIOD_UART = 0xFF;
static constexpr uint32_t PERIOD_LCD_RTC = 0xFFFFF;  // 2^20 turns make an RTC second
static constexpr uint32_t PERIOD_HOST_EVENT = 0xFFFF;
static_assert((PERIOD_DMA_UWIRE & PERIOD_McBSP & PERIOD_WDT_32K & PERIOD_LCD_RTC & PERIOD_HOST_EVENT & PERIOD_UART) ==
              PERIOD_UART);
// While the UARTs are idle the next stretches end at the DMA and uWire
// turns, and while these are idle too at the watchdog and 32 kHz timer turns.
static_assert((PERIOD_DMA_UWIRE & PERIOD_McBSP & PERIOD_WDT_32K & PERIOD_LCD_RTC & PERIOD_HOST_EVENT) ==
              PERIOD_DMA_UWIRE);
static_assert((PERIOD_McBSP & PERIOD_WDT_32K & PERIOD_LCD_RTC & PERIOD_HOST_EVENT) == PERIOD_WDT_32K);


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

// The SRAM, then the RAM buffer mapped twice: at RAM_BASE and directly above
// itself.
static void socPrvMemoriesInit(SoC* soc)
{
    soc->sram = ramInit(soc->mem, SRAM_BASE, SRAM_SIZE, socPrvAllocSpace(SRAM_SIZE, "cannot alloc SRAM space\n"));
    const uint32_t size = deviceGetRamSize();
    uint32_t* buf = socPrvAllocSpace(size, "cannot alloc RAM space\n");
    soc->ram = ramInit(soc->mem, RAM_BASE, size, buf);
    soc->ramMirror = ramInit(soc->mem, RAM_BASE + size, size, buf);
}

static void socPrvSdlInit()
{
    if (SDL_Init(SDL_INIT_ALL) < 0) {
        fprintf(stderr, "Couldn't initialize SDL: %s\n", SDL_GetError());
        exit(1);
    }
    atexit(SDL_Quit);
}

SoC* socInit(void** romPieces, const uint32_t* romPieceSizes, uint32_t romNumPieces, uint32_t sdNumSectors,
             SdSectorR sdR, SdSectorW sdW, FILE* nandFile, int gdbPort, uint_fast8_t socRev)
{
    SoC* soc = unitAlloc<SoC>("cannot alloc SOC");
    soc->mem = memInit();
    soc->cpu = cpuInit(ROM_BASE, soc->mem, false, true, gdbPort, CPUID_OMAP, CACHE_TYPE_OMAP);
    soc->clock = {0, soc->cpu};
    soc->loopClock = {0, soc->cpu};
    socPrvMemoriesInit(soc);
    soc->rom = romInit(soc->mem, ROM_BASE, romPieces, romPieceSizes, romNumPieces, deviceGetRomMemType());
    soc->ic = socIcInit(soc->cpu, soc->mem, socRev);
    soc->dma = socDmaInit(soc->mem, soc->ic);
    soc->gpio = socGpioInit(soc->mem, soc->ic, socRev);
    soc->i2c = socI2cInit(soc->mem, soc->ic, soc->dma);
    soc->misc = omapMiscInit(soc->mem);
    soc->ulpd = omapUlpdInit(soc->mem, soc->ic);
    soc->wdt = omapWdtInit(soc->mem, soc->ic);
    soc->uart1 = socUartInit(soc->mem, soc->ic, OMAP_UART1_BASE, OMAP_I_UART1);
    soc->uart2 = socUartInit(soc->mem, soc->ic, OMAP_UART2_BASE, OMAP_I_UART2);
    soc->uart3 = socUartInit(soc->mem, soc->ic, OMAP_UART3_BASE, OMAP_I_UART3);
    const SocWake uartWake = {&soc->loopClock, PERIOD_UART};
    omapIcSetWake(soc->ic, uartWake);
    for (SocUart* uart : {soc->uart1, soc->uart2, soc->uart3})
        socUartSetWake(uart, uartWake);
    socDmaSetWake(soc->dma, {&soc->loopClock, PERIOD_DMA_UWIRE});
    for (unsigned n = 0; n < 3; n++)
        soc->tmr[n] =
            omapTmrInit(soc->mem, soc->ic, soc->misc, &soc->clock, OMAP_TMRS_BASE + n * OMAP_TMRS_INCREMENT,
                        int8_t(kTmrIrq[n]));
    for (unsigned n = 0; n < 3; n++)
        soc->mcbsp[n] = omapMcBspInit(soc->mem, soc->ic, soc->dma, kMcBspBase[n], kMcBspIrqTx[n], kMcBspIrqTx[n] + 1,
                                      kMcBspDmaTx[n], kMcBspDmaTx[n] + 1);
    soc->tmr32k = omap32kTmrInit(soc->mem, soc->ic);
    soc->rtc = omapRtcInit(soc->mem, soc->ic);
    soc->pwl = omapPwlInit(soc->mem);
    soc->pwt = omapPwtInit(soc->mem);
    soc->lcd = omapLcdInit(soc->mem, soc->ic, deviceHasGrafArea());
    soc->usb = omapUsbInit(soc->mem, soc->ic, soc->dma);
    soc->mmc = omapMmcInit(soc->mem, soc->ic, soc->dma);
    soc->cam = omapCameraInit(soc->mem, soc->ic, soc->dma);
    soc->uWire = socUwireInit(soc->mem, soc->ic, soc->dma);
    socUwireSetWake(soc->uWire, {&soc->loopClock, PERIOD_DMA_UWIRE});
    // Every OMAP board's key matrix has pull-ups.
    soc->kp = keypadInit(soc->gpio, true);
    // An empty SD image gives no card.
    if (sdNumSectors) {
        soc->vSD = vsdInit(sdR, sdW, sdNumSectors);
        if (!soc->vSD) {
            fputs("Cannot init vSD", stderr);
            abort();
        }
        omapMmcInsert(soc->mmc, soc->vSD);
        fputs("SD inited\n", stderr);
    }

    SocPeriphs sp = {};
    sp.mem = soc->mem;
    sp.gpio = soc->gpio;
    sp.i2c = soc->i2c;
    sp.uarts[0] = soc->uart1;
    sp.uarts[1] = soc->uart2;
    sp.uarts[2] = soc->uart3;
    sp.uw = soc->uWire;
    sp.soc = soc;
    deviceSetup(&sp, soc->kp, soc->vSD, nandFile);

    socPrvSdlInit();
    return soc;
}

// The MPU timers' ticks up to this turn, for those whose expiry (or other
// event) comes with it.
static inline void socPrvTmrEvents(SoC* soc)
{
    for (OmapTmr* tmr : soc->tmr)
        if (omapTmrEventDue(tmr, soc->clock.base))
            omapTmrSync(tmr);
}

static inline uint32_t socPrvTurnsToTmrEvent(const SoC* soc)
{
    uint32_t turns = UINT32_MAX;
    for (const OmapTmr* tmr : soc->tmr)
        turns = std::min(turns, omapTmrTurnsToEvent(tmr, soc->clock.base));
    return turns;
}

// The period of the soonest units whose steps would change something: the
// UARTs', else the DMA controller's and uWire's, else the watchdog's and the
// 32 kHz timer's. The run loop leaves the idle ones out until a guest access
// or a change of the interrupt controller gives them work (socWakeUp).
static uint32_t socPrvBusyPeriod(const SoC* soc)
{
    if (!socUartIdle(soc->uart1) || !socUartIdle(soc->uart2) || !socUartIdle(soc->uart3))
        return PERIOD_UART;
    if (!socDmaIdle(soc->dma) || !socUwireIdle(soc->uWire))
        return PERIOD_DMA_UWIRE;
    return PERIOD_WDT_32K;
}

// The periodic calls of a turn whose counter has the low bits of the UARTs'
// period and the board's mask clear.
static void socPrvFullTurn(SoC* soc, uint32_t cycles)
{
    // Within a turn the MPU timers tick after DMA, uWire and McBSP: to the
    // timers, what these do on the bus comes before this turn's tick.
    soc->clock.base--;
    if (!(cycles & PERIOD_DMA_UWIRE)) {
        socDmaPeriodic(soc->dma);
        socUwirePeriodic(soc->uWire);
    }
    if (!(cycles & PERIOD_McBSP))
        for (OmapMcBsp* sp : soc->mcbsp)
            omapMcBspPeriodic(sp);
    soc->clock.base++;
    socPrvTmrEvents(soc);
    if (!(cycles & PERIOD_WDT_32K)) {
        omapWdtPeriodic(soc->wdt);
        omap32kTmrPeriodic(soc->tmr32k);
    }
    if (!(cycles & PERIOD_LCD_RTC)) {
        omapLcdPeriodic(soc->lcd);
        omapRtcPeriodic(soc->rtc);
    }
    if (!(cycles & PERIOD_UART)) {
        socUartProcess(soc->uart1);
        socUartProcess(soc->uart2);
        socUartProcess(soc->uart3);
    }
    devicePeriodic(cycles);
    if (!(cycles & PERIOD_HOST_EVENT))
        socKeypadHostEvent(soc->kp);
}

void socRun(SoC* soc)
{
    // The schedule is masks of the counter's low bits, so it runs on unchanged
    // when the counter wraps. `cycles` is the last turn whose periodic calls
    // were made; the clock the lazy units see runs on from where an earlier
    // call of socRun left it.
    uint32_t cycles = 0;
    ArmCpu* const cpu = soc->cpu;
    SocClock* const clock = &soc->clock;
    const uint32_t clockOffset = clock->base;
    // Every period is a multiple of the UARTs', so the turns between two
    // UART steps are quiet: no unit runs on them, and neither does the
    // board's hook unless the board has work on turns where the low bits of
    // its mask are not all clear. Only an MPU timer's event can fall on a
    // quiet turn. The CPU runs the quiet turns as one stretch (cpuRun) from
    // the turn after a full one, or after a timer event, up to the next
    // full turn or timer event: the trailing ones of the two masks are the
    // number of quiet turns before each full one. While the UARTs are idle
    // the stretch runs on to the next multiple of the next period with work
    // instead (socPrvBusyPeriod). A guest write that brings a timer's event
    // nearer, or that gives an idle unit work, ends the stretch there
    // (socClockEventIn, socWakeUp).
    const uint32_t boardMask = devicePeriodicMask();
    const uint32_t common = PERIOD_UART & boardMask;
    const uint32_t quietTurns = common & ~(common + 1);
    for (;;) {
        const uint32_t turn = ++cycles;
        clock->base = clockOffset + turn;
        soc->loopClock.base = turn;
        if (!(turn & quietTurns))
            socPrvFullTurn(soc, turn);
        else
            socPrvTmrEvents(soc);
        const uint32_t busy = socPrvBusyPeriod(soc) & boardMask;
        const uint32_t quiet = busy & ~(busy + 1);
        const uint32_t toFullTurn = quiet - (turn & quiet) + 1;
        cycles += cpuRun(cpu, std::min(toFullTurn, socPrvTurnsToTmrEvent(soc))) - 1;
    }
}
