// The S3C2410 and S3C2440 system-on-chip: socInit assembles the units around
// the core in a fixed order (the bus searches its regions in the order they
// were added), lets the board set itself up, which on this family also
// copies the boot code out of NAND, and only then builds the NAND controller
// over the board's chip. socRun is the main loop: one guest instruction per
// turn, the units stepped at fixed power-of-two periods, no board hook.
#include "socS3C24xx.h"

#include "CPU.h"
#include "RAM.h"
#include "ROM.h"
#include "device.h"
#include "keys.h"
#include "mem.h"
#include "nand.h"
#include "s3c24xx_ADC.h"
#include "s3c24xx_GPIO.h"
#include "s3c24xx_IC.h"
#include "s3c24xx_LCD.h"
#include "s3c24xx_MemCtrl.h"
#include "s3c24xx_NAND.h"
#include "s3c24xx_PwrClk.h"
#include "s3c24xx_RTC.h"
#include "s3c24xx_SDIO.h"
#include "s3c24xx_Steps.h"
#include "s3c24xx_TMR.h"
#include "s3c24xx_UART.h"
#include "s3c24xx_USB.h"
#include "s3c24xx_WDT.h"
#include "util.h"
#include "socHostEvents.h"

#include <SDL.h>
#include <cstdio>
#include <cstdlib>
#include <initializer_list>

static constexpr uint32_t CPUID_S3C24XX = 0x41129200;  // ARM920T
static constexpr uint32_t CACHE_TYPE_S3C24XX = 0x0D172172;
// SDL_INIT_EVERYTHING: timer, audio, video, events, joystick, haptic, game
// controller and sensor.
static constexpr uint32_t SDL_INIT_ALL = 0xF231;
static_assert(SDL_INIT_ALL == SDL_INIT_EVERYTHING);

// Run-loop periods: a unit runs on the turns whose counter has these low bits
// clear. The watchdog and the timers step every S3C24XX_WDT_TIMERS_STEP_TURNS
// turns, the ADC and the RTC every S3C24XX_ADC_RTC_STEP_TURNS, brought up to
// date lazily.
static constexpr uint32_t PERIOD_NAND = 0xFF;
static constexpr uint32_t PERIOD_LCD = 0xFFF;
static constexpr uint32_t PERIOD_HOST_EVENT = 0xFFFF;
// The CPU's stretches end at every NAND turn, so at every LCD and host-event
// turn too; while the NAND controller is idle, at every LCD turn.
static_assert((PERIOD_NAND & PERIOD_LCD & PERIOD_HOST_EVENT) == PERIOD_NAND);
static_assert((PERIOD_LCD & PERIOD_HOST_EVENT) == PERIOD_LCD);

// The NAND boot loader's chip commands.
static constexpr uint8_t NAND_CMD_READ = 0x00;
static constexpr uint8_t NAND_CMD_READ_CONFIRM = 0x30;
static constexpr unsigned NAND_WAIT_TICKS = 10;

// Memory starts zeroed, so that every run starts from the same state.
static void* socPrvAllocSpace(uint32_t size, const char* failMsg)
{
    void* buf = calloc(size, 1);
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
    uint32_t* buf = static_cast<uint32_t*>(socPrvAllocSpace(size, "cannot alloc RAM space\n"));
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

SoC* socInit(void** romPieces, const uint32_t* romPieceSizes, uint32_t romNumPieces, uint32_t, SdSectorR, SdSectorW,
             FILE* nandFile, int gdbPort, uint_fast8_t socRev)
{
    SoC* soc = unitAlloc<SoC>("cannot alloc SOC");
    soc->soc40 = socRev == 1;
    soc->mem = memInit();
    soc->cpu = cpuInit(ROM_BASE, soc->mem, false, false, gdbPort, CPUID_S3C24XX, CACHE_TYPE_S3C24XX);
    soc->clock = SocClock{0, soc->cpu};
    soc->lateClock = SocClock{0, soc->cpu};
    if (romNumPieces)
        soc->rom = romInit(soc->mem, ROM_BASE, romPieces, romPieceSizes, romNumPieces, deviceGetRomMemType());
    soc->sramBuffer = static_cast<uint8_t*>(socPrvAllocSpace(SRAM_SIZE, "cannot alloc SRAM space\n"));
    soc->sram = ramInit(soc->mem, soc->rom ? SRAM_BASE_WITH_ROM : ROM_BASE, SRAM_SIZE,
                        reinterpret_cast<uint32_t*>(soc->sramBuffer));
    socPrvRamInit(soc);
    soc->ic = socIcInit(soc->cpu, soc->mem, socRev);
    soc->gpio = socGpioInit(soc->mem, soc->ic, socRev);
    soc->uart0 = socUartInit(soc->mem, soc->ic, S3C24XX_UART0_BASE, S3C24XX_I_UART0_RX);
    soc->uart1 = socUartInit(soc->mem, soc->ic, S3C24XX_UART1_BASE, S3C24XX_I_UART1_RX);
    soc->uart2 = socUartInit(soc->mem, soc->ic, S3C24XX_UART2_BASE, S3C24XX_I_UART2_RX);
    soc->timers = s3c24xxTimersInit(soc->mem, soc->ic, soc->dma, &soc->clock);
    soc->lcd = s3c24xxLcdInit(soc->mem, soc->ic, deviceHasGrafArea());
    soc->adc = s3c24xxAdcInit(soc->mem, soc->ic, &soc->lateClock);
    soc->rtc = s3c24xxRtcInit(soc->mem, soc->ic, &soc->lateClock);
    soc->wdt = s3c24xxWdtInit(soc->mem, soc->ic, socRev, &soc->clock);
    soc->pwrClk = s3c24xxPwrClkInit(soc->mem);
    soc->memCtrl = s3c24xxMemCtrlInit(soc->mem);
    // The key matrix has pull-ups.
    soc->kp = keypadInit(soc->gpio, true);
    soc->usb = s3c24xxUsbInit(soc->mem, soc->ic, soc->dma);
    soc->sdio = s3c24xxSdioInit(soc->mem, soc->ic, soc->dma, socRev);

    SocPeriphs sp = {};
    sp.mem = soc->mem;
    sp.gpio = soc->gpio;
    sp.soc = soc;
    sp.adc = soc->adc;
    sp.uarts[0] = soc->uart0;
    sp.uarts[1] = soc->uart1;
    sp.uarts[2] = soc->uart2;
    deviceSetup(&sp, soc->kp, soc->vSD, nandFile);
    soc->nand = s3c24xxNandInit(soc->mem, sp.nand, soc->ic, soc->gpio);
    s3c24xxNandSetWake(soc->nand, {&soc->clock, PERIOD_NAND});

    socPrvSdlInit();
    return soc;
}

// How many turns the CPU runs from turn `turn` on: up to the next NAND step
// (the next LCD step while the NAND controller is idle: a command or address
// cycle that makes the chip busy ends the stretch before the NAND step after
// it, socWakeUp) or the soonest event of a lazy unit, whichever comes first.
static uint32_t socPrvStretch(const SoC* soc, uint32_t turn)
{
    const uint32_t period = s3c24xxNandIdle(soc->nand) ? PERIOD_LCD : PERIOD_NAND;
    uint32_t len = (turn | period) + 1 - turn;
    for (uint32_t event : {s3c24xxWdtNextEvent(soc->wdt), s3c24xxTimersNextEvent(soc->timers),
                           s3c24xxAdcNextEvent(soc->adc), s3c24xxRtcNextEvent(soc->rtc)})
        len = event - turn < len ? event - turn : len;
    return len;
}

// The turn's periodic calls, in the order ticking them turn by turn gave:
// watchdog, timers, NAND controller, LCD, ADC, RTC, host events. A lazy unit
// is brought up to date here only on the turn of its event; between events
// its steps change nothing a guest could see before it looks (which brings
// it up to date itself), and every unit names an event at most
// S3C24XX_NO_EVENT_TURNS ahead, so that its count of turns never wraps.
static void socPrvTurn(SoC* soc, uint32_t turn)
{
    soc->clock.base = turn;
    soc->lateClock.base = turn - 1;
    if (s3c24xxWdtNextEvent(soc->wdt) == turn)
        s3c24xxWdtUpdate(soc->wdt);
    if (s3c24xxTimersNextEvent(soc->timers) == turn)
        s3c24xxTimersUpdate(soc->timers);
    if (!(turn & PERIOD_NAND))
        s3c24xxNandPeriodic(soc->nand);
    if (!(turn & PERIOD_LCD))
        s3c24xxLcdPeriodic(soc->lcd);
    soc->lateClock.base = turn;
    if (s3c24xxAdcNextEvent(soc->adc) == turn)
        s3c24xxAdcUpdate(soc->adc);
    if (s3c24xxRtcNextEvent(soc->rtc) == turn)
        s3c24xxRtcUpdate(soc->rtc);
    if (!(turn & PERIOD_HOST_EVENT))
        socKeypadHostEvent(soc->kp);
}

void socRun(SoC* soc)
{
    // The turns go on from where a run left by an exception (the tests' way
    // out) stopped, the turn that was running counted; the empty run closes
    // that one. The schedule is masks of the counter's low bits, so it runs on
    // unchanged when the counter wraps.
    uint32_t turn = socClockNow(&soc->clock) + 1;
    cpuRun(soc->cpu, 0);
    for (;;) {
        socPrvTurn(soc, turn);
        const uint32_t len = socPrvStretch(soc, turn);
        soc->clock.base = soc->lateClock.base = turn;
        turn += cpuRun(soc->cpu, len);
    }
}

void socNandWait(SoC*, NAND* nand)
{
    for (unsigned i = 0; i < NAND_WAIT_TICKS; i++)
        nandPeriodic(nand);
    while (!nandIsReady(nand))
        nandPeriodic(nand);
}

static void socPrvNandSend(NAND* nand, bool cle, uint8_t v, const char* failMsg)
{
    if (!nandWrite(nand, cle, !cle, v)) {
        fputs(failMsg, stderr);
        abort();
    }
}

// The chip's first pages into the SRAM, main areas only, as the SoC's
// NAND-boot mode does. The address is always one or two column bytes and
// three row bytes; a chip that expects fewer ignores the rest.
void socBootload(SoC* soc, uint32_t nandPageSzAndFlags, void* param)
{
    NAND* nand = static_cast<NAND*>(param);
    const uint32_t pageSz = nandPageSzAndFlags & BOOTLOAD_PAGE_SIZE;
    if (soc->rom) {
        fputs("cannot bootload with ROM present\n", stderr);
        abort();
    }
    if (!nand) {
        fputs("cannot tell NAND to read\n", stderr);
        abort();
    }
    if (!pageSz) {
        fprintf(stderr, "cannot bootload pages of %u bytes\n", (unsigned)pageSz);
        abort();
    }
    for (uint32_t i = 0; i < SRAM_SIZE / pageSz; i++) {
        socNandWait(soc, nand);
        socPrvNandSend(nand, true, NAND_CMD_READ, "cannot tell NAND to read\n");
        socPrvNandSend(nand, false, 0, "cannot tell NAND col addr byte 1\n");
        if (nandPageSzAndFlags & BOOTLOAD_EXTRA_COL_ADDR)
            socPrvNandSend(nand, false, 0, "cannot tell NAND col addr byte 2\n");
        socPrvNandSend(nand, false, uint8_t(i), "cannot tell NAND row addr byte 1\n");
        socPrvNandSend(nand, false, 0, "cannot tell NAND row addr byte 2\n");
        socPrvNandSend(nand, false, 0, "cannot tell NAND row addr byte 3\n");
        if (nandPageSzAndFlags & BOOTLOAD_EXTRA_READ_CMD)
            socPrvNandSend(nand, true, NAND_CMD_READ_CONFIRM, "cannot tell NAND to read again\n");
        socNandWait(soc, nand);
        for (uint32_t j = 0; j < pageSz; j++) {
            if (!nandRead(nand, false, false, &soc->sramBuffer[i * pageSz + j])) {
                fprintf(stderr, "cannot read nand page %u byte %u\n", (unsigned)i, (unsigned)j);
                abort();
            }
        }
    }
}
