// TSC2101 / TSC2102 touch-screen and audio controller. The guest talks to it
// in 16-bit words: after the chip is selected, a command word (bit 15 read,
// bits 14-11 page, bits 10-5 register) and then any number of data words for
// that one register, the address does not advance. Page 0 holds the ADC
// results, page 1 the touch-screen controls, page 2 the audio codec, whose
// registers are only stored: no sound is made or recorded. The ADC converts
// only in scan steps (the board's periodic call, and once right after every
// write of the ADC control register), from the pen position and the voltages
// the board supplies. PINTDAV, the pen / data-available line, is active low.
// Every register access is traced on standard error. Registers the chip does
// not have stop the emulation, so that a guest relying on them is noticed.
#include "sspdev_TSC210x.h"

#include "util.h"

#include <array>
#include <cstdio>

// Page 0: conversion results, read only. The order from TSC_ADC_BAT1 on is
// also the order of TscExternalAdcType.
static constexpr uint8_t TSC_ADC_X = 0x00;
static constexpr uint8_t TSC_ADC_Y = 0x01;
static constexpr uint8_t TSC_ADC_Z1 = 0x02;
static constexpr uint8_t TSC_ADC_Z2 = 0x03;
static constexpr uint8_t TSC_ADC_BAT1 = 0x05;
static constexpr uint8_t TSC_ADC_BAT2 = 0x06;  // TSC2102 only
static constexpr uint8_t TSC_ADC_AUX1 = 0x07;
static constexpr uint8_t TSC_ADC_AUX2 = 0x08;
static constexpr uint8_t TSC_ADC_TEMP1 = 0x09;
static constexpr uint8_t TSC_ADC_TEMP2 = 0x0A;
static constexpr unsigned PAGE0_REGS = 0x0B;

// The status bit each result sets and its read clears; 0: no such register.
static constexpr uint16_t PAGE0_STATUS_BITS[PAGE0_REGS] = {
    0x400, 0x200, 0x100, 0x080, 0, 0x040, 0x020, 0x010, 0x008, 0x004, 0x002,
};

// Page 1: touch-screen control.
namespace pg1 {
enum : uint8_t {
    tscAdc = 0x00,
    tscStatus = 0x01,
    tscBufMode = 0x02,
    tscRef = 0x03,
    tscRstCtrl = 0x04,
    tscConfig = 0x05,
    tscTempMax = 0x06,
    tscTempMin = 0x07,
    tscAux1Max = 0x08,
    tscAux1Min = 0x09,
    tscAux2Max = 0x0A,
    tscAux2Min = 0x0B,
    tscMeasCfg = 0x0C,
    tscProgDelay = 0x0D,
    NUM = 0x0E,
};
}  // namespace pg1

// Page 2: audio codec.
namespace pg2 {
enum : uint8_t {
    audioCtl1 = 0x00,
    headsetPgaCtl = 0x01,
    dacPgaCtl = 0x02,
    mixerPgaCtl = 0x03,
    audioCtl2 = 0x04,
    powerDownCtl = 0x05,
    audioCtl3 = 0x06,
    filterCoeffs = 0x07,  // 20 entries, to 0x1A
    pll0x1B = 0x1B,
    pll0x1C = 0x1C,
    audioCtl4 = 0x1D,
    handPgaCtl = 0x1E,
    buzzPgaCtl = 0x1F,
    audioCtl5 = 0x20,
    audioCtl6 = 0x21,
    audioCtl7 = 0x22,
    gpioCtl = 0x23,
    agcCpInCtl = 0x24,
    driverPwdnSta = 0x25,
    micAgcCtl = 0x26,
    cellAgcCtl = 0x27,
    NUM = 0x28,
};
}  // namespace pg2

static constexpr uint16_t ADC_PSTCM = 0x8000;    // pen-status control, read back through tscStatus bit 12
static constexpr uint16_t ADC_STOPPED = 0x4000;  // no conversions
static constexpr uint16_t ADC_MODE_BITS = 0xFC00;  // a change restarts a multi-step scan
static constexpr unsigned ADC_MODE_SHIFT = 10;     // scan mode, 4 bits
static constexpr unsigned ADC_RES_SHIFT = 8;       // resolution, 2 bits
static constexpr uint16_t STATUS_PINTDAV_MODE = 0xC000;
static constexpr uint16_t STATUS_READS_ONE = 0x2000;
static constexpr uint16_t STATUS_PSTCM = 0x1000;
static constexpr uint16_t STATUS_DATA_AVAIL = 0x0800;
static constexpr uint16_t REF_INTERNAL_2V5 = 0x0001;  // else 1.25 V
static constexpr uint16_t RSTCTRL_RESET = 0xBB00;
static constexpr uint16_t AUDIOCTL2_DAC_PGA_SET = 0x000C;  // set by every dacPgaCtl write

// How a page-1 or page-2 register behaves. A write stores
// (v & newMask) | (old & oldMask); a read returns the value AND readMask.
enum : uint8_t {
    REG_KEPT = 1,       // a reset leaves it alone (it starts at 0)
    REG_ONLY2101 = 2,   // a TSC2102 stops the emulation on any access
    REG_QUIET2102 = 4,  // a TSC2102 stops on a read and ignores a write
};
struct TscRegDesc {
    uint16_t reset;
    uint16_t newMask;
    uint16_t oldMask;
    uint16_t readMask;
    uint8_t flags;
};

static constexpr TscRegDesc resetTo(uint16_t reset, uint16_t newMask, uint16_t oldMask = 0, uint8_t flags = 0)
{
    return {reset, newMask, oldMask, 0xFFFF, flags};
}
static constexpr TscRegDesc kept(uint16_t newMask, uint16_t oldMask = 0, uint8_t flags = 0)
{
    return {0, newMask, oldMask, 0xFFFF, uint8_t(flags | REG_KEPT)};
}

static constexpr TscRegDesc PAGE1_REGS[pg1::NUM] = {
    resetTo(0x4000, 0xFFFF),                        // tscAdc
    resetTo(0x8000, 0xC000, 0x3FFF),                // tscStatus
    resetTo(0x0200, 0xF800, 0x07FF, REG_ONLY2101),  // tscBufMode
    resetTo(0x0002, 0x003F, 0xFFC0),                // tscRef
    resetTo(0, 0),                                  // tscRstCtrl
    kept(0x007F, 0xFF80),                           // tscConfig
    resetTo(0x0FFF, 0x1FFF, 0xE000, REG_ONLY2101),  // tscTempMax
    kept(0x1FFF, 0xE000, REG_ONLY2101),             // tscTempMin
    resetTo(0x0FFF, 0x1FFF, 0xE000, REG_ONLY2101),  // tscAux1Max
    resetTo(0x0FFF, 0x1FFF, 0xE000, REG_ONLY2101),  // tscAux1Min
    kept(0x1FFF, 0xE000, REG_ONLY2101),             // tscAux2Max
    kept(0x1FFF, 0xE000, REG_ONLY2101),             // tscAux2Min
    kept(0xFE02, 0x01FB, REG_ONLY2101),             // tscMeasCfg
    resetTo(0x0201, 0xFFFF, 0, REG_ONLY2101),       // tscProgDelay
};

static constexpr uint16_t FILTER_COEFF_RESET[20] = {
    0x6BE3, 0x9666, 0x675D, 0x6BE3, 0x9666, 0x675D, 0x7D83, 0x84EE, 0x7D83, 0x84EE,
    0x6BE3, 0x9666, 0x675D, 0x6BE3, 0x9666, 0x675D, 0x7D83, 0x84EE, 0x7D83, 0x84EE,
};

static constexpr std::array<TscRegDesc, pg2::NUM> tsc210xPrvPage2Regs()
{
    std::array<TscRegDesc, pg2::NUM> r{};
    r[pg2::audioCtl1] = kept(0xCF3F);
    r[pg2::headsetPgaCtl] = resetTo(0xFF00, 0xFFFF, 0, REG_QUIET2102);
    r[pg2::dacPgaCtl] = resetTo(0xFFFF, 0xFFFF);
    r[pg2::mixerPgaCtl] = resetTo(0xC500, 0xFFF9, 0x0001, REG_QUIET2102);
    r[pg2::audioCtl2] = resetTo(0x4410, 0xFFF2, 0x000D);
    r[pg2::powerDownCtl] = resetTo(0xFFFC, 0xFFC3, 0x003C);
    r[pg2::audioCtl3] = kept(0xF808, 0x01C1);
    for (unsigned i = 0; i < 20; i++)
        r[pg2::filterCoeffs + i] = resetTo(FILTER_COEFF_RESET[i], 0xFFFF);
    r[pg2::pll0x1B] = resetTo(0x1004, 0xFFFC);
    r[pg2::pll0x1C] = kept(0xFFFC);
    r[pg2::audioCtl4] = kept(0xFFC0, 0x0002);
    r[pg2::handPgaCtl] = resetTo(0xFF00, 0xFFFF, 0, REG_ONLY2101);
    r[pg2::buzzPgaCtl] = resetTo(0xC57C, 0xFF7C, 0x0083, REG_ONLY2101);
    r[pg2::audioCtl5] = resetTo(0x0006, 0xFFFF, 0, REG_ONLY2101);
    r[pg2::audioCtl5].readMask = 0xFFFE;
    r[pg2::audioCtl6] = resetTo(0x00E0, 0xFFF8, 0, REG_ONLY2101);
    r[pg2::audioCtl7] = resetTo(0x0200, 0x86DF, 0x7800, REG_ONLY2101);
    r[pg2::gpioCtl] = kept(0xEE00, 0x1100, REG_ONLY2101);
    r[pg2::agcCpInCtl] = kept(0x2FFF, 0x4000, REG_ONLY2101);
    r[pg2::driverPwdnSta] = resetTo(0xFC00, 0x0030, 0xFC00, REG_ONLY2101);
    r[pg2::micAgcCtl] = resetTo(0xFE00, 0xFFF8, 0, REG_ONLY2101);
    r[pg2::cellAgcCtl] = resetTo(0xFE00, 0xFE00, 0x0038, REG_ONLY2101);
    return r;
}
static constexpr std::array<TscRegDesc, pg2::NUM> PAGE2_REGS = tsc210xPrvPage2Regs();

// What one scan mode (ADC control bits 13-10) converts. A stepping mode walks
// scanPt through its steps, one conversion per scan step; the others convert
// their one input at every step.
struct TscScanMode {
    uint8_t nSteps;  // 0: converts nothing
    bool stepping;
    bool penOnly;  // only while the pen is down; the last step completes a touch set
    bool halts;
    uint8_t steps[2][4];  // page-0 register of each step, for the TSC2101 and the TSC2102
};
static constexpr TscScanMode SCAN_MODES[16] = {
    /* 0 */ {},
    /* 1 */ {2, true, true, false, {{TSC_ADC_X, TSC_ADC_Y}, {TSC_ADC_X, TSC_ADC_Y}}},
    /* 2 */ {4, true, true, false,
           {{TSC_ADC_X, TSC_ADC_Y, TSC_ADC_Z1, TSC_ADC_Z2}, {TSC_ADC_X, TSC_ADC_Y, TSC_ADC_Z1, TSC_ADC_Z2}}},
    /* 3 */ {1, false, false, false, {{TSC_ADC_X}, {TSC_ADC_X}}},
    /* 4 */ {1, false, false, false, {{TSC_ADC_Y}, {TSC_ADC_Y}}},
    /* 5 */ {2, true, false, false, {{TSC_ADC_Z1, TSC_ADC_Z2}, {TSC_ADC_Z1, TSC_ADC_Z2}}},
    /* 6 */ {1, false, false, false, {{TSC_ADC_BAT1}, {TSC_ADC_BAT1}}},
    /* 7 */ {1, false, false, false, {{TSC_ADC_AUX2}, {TSC_ADC_BAT2}}},
    /* 8 */ {1, false, false, false, {{TSC_ADC_AUX1}, {TSC_ADC_AUX1}}},
    /* 9 */ {0, false, false, true, {}},
    /* 10 */ {1, false, false, false, {{TSC_ADC_TEMP1}, {TSC_ADC_TEMP1}}},
    /* 11 */ {3, true, false, false,
            {{TSC_ADC_BAT1, TSC_ADC_AUX1, TSC_ADC_AUX2}, {TSC_ADC_BAT1, TSC_ADC_BAT2, TSC_ADC_AUX1}}},
    /* 12 */ {1, false, false, false, {{TSC_ADC_TEMP2}, {TSC_ADC_TEMP2}}},
};

struct Tsc210x {
    TscChipType chipType;
    SocGpio* gpio;
    int8_t pintdavGpio;  // negative: not wired

    // Serial state.
    bool selected;
    bool gotAddr;  // the command word of this selection came
    bool isRead;
    uint8_t pgNo;
    uint8_t addr;

    // Scan state.
    bool tscPenDown;  // as the last scan step saw it
    bool tscFullTouchSetDone;
    uint8_t scanPt;              // 3 bits
    uint16_t unreadConversions;  // bit n: page-0 register n holds an unread result

    uint16_t page0[PAGE0_REGS];  // tscX, tscY, tscZ1, tscZ2, -, tscBat1, tscBat2, tscAux1, ...
    uint16_t page1[pg1::NUM];
    uint16_t page2[pg2::NUM];

    uint16_t inputStimulusPenX;
    uint16_t inputStimulusPenY;
    uint16_t inputStimulusPenZ1;
    uint16_t inputStimulusPenZ2;
    bool inputStimulusPenDown;
    // battery1Adc, battery2Adc, auxAdc1, auxAdc2, tempAdc1, tempAdc2, in ADC
    // counts, indexed by TscExternalAdcType.
    uint16_t extAdc[6];
};

static bool tsc210xPrvIs2102(const Tsc210x* tsc)
{
    return tsc->chipType == TscType2102;
}

static void tsc210xPrvReset(Tsc210x* tsc)
{
    for (unsigned i = 0; i < pg1::NUM; i++)
        if (!(PAGE1_REGS[i].flags & REG_KEPT))
            tsc->page1[i] = PAGE1_REGS[i].reset;
    for (unsigned i = 0; i < pg2::NUM; i++)
        if (!(PAGE2_REGS[i].flags & REG_KEPT))
            tsc->page2[i] = PAGE2_REGS[i].reset;
    tsc->unreadConversions = 0;
}

static void tscPintdavUpdate(Tsc210x* tsc)
{
    if (tsc->pintdavGpio < 0)
        return;
    bool active;
    switch ((tsc->page1[pg1::tscStatus] & STATUS_PINTDAV_MODE) >> 14) {
    case 0: active = tsc->tscPenDown; break;  // pen down only
    case 1: active = tsc->tscFullTouchSetDone && tsc->unreadConversions; break;  // data available only
    default:  // pen down, or data available
        active = tsc->tscPenDown && (!tsc->tscFullTouchSetDone || !tsc->unreadConversions);
        break;
    }
    socGpioSetState(tsc->gpio, uint_fast8_t(tsc->pintdavGpio), !active);
}

static uint16_t tsc210xPrvInputFor(const Tsc210x* tsc, uint8_t which)
{
    switch (which) {
    case TSC_ADC_X: return tsc->inputStimulusPenX;
    case TSC_ADC_Y: return tsc->inputStimulusPenY;
    case TSC_ADC_Z1: return tsc->inputStimulusPenZ1;
    case TSC_ADC_Z2: return tsc->inputStimulusPenZ2;
    default: return tsc->extAdc[which - TSC_ADC_BAT1];
    }
}

// Stores one conversion of `val` into page-0 register `which`.
static void tsc210xPrvAdcResult(Tsc210x* tsc, uint8_t which, uint32_t val)
{
    // The voltage inputs are measured against the reference; the pen
    // coordinates are ratiometric and come in raw.
    if (which >= TSC_ADC_BAT1)
        val = val * 4095 / (tsc->page1[pg1::tscRef] & REF_INTERNAL_2V5 ? 2500 : 1250);
    switch (tsc->page1[pg1::tscAdc] >> ADC_RES_SHIFT & 3) {
    case 1: val >>= 4; break;  // 8 bits
    case 2: val >>= 2; break;  // 10 bits
    default: break;            // 12 bits
    }
    if (which != TSC_ADC_BAT2 || tsc210xPrvIs2102(tsc))
        tsc->page0[which] = uint16_t(val);
    tsc->unreadConversions |= uint16_t(1u << which);
    tsc->page1[pg1::tscStatus] |= PAGE0_STATUS_BITS[which] | STATUS_DATA_AVAIL;
}

static void tsc210xPrvConvert(Tsc210x* tsc)
{
    const TscScanMode& m = SCAN_MODES[tsc->page1[pg1::tscAdc] >> ADC_MODE_SHIFT & 0xF];
    if (m.halts)
        emuStop("not sure how this mode works. halt\n");
    if (!m.nSteps || (m.penOnly && !tsc->tscPenDown))
        return;
    const uint8_t* steps = m.steps[tsc->chipType];
    if (!m.stepping) {
        tsc210xPrvAdcResult(tsc, steps[0], tsc210xPrvInputFor(tsc, steps[0]));
        return;
    }
    const unsigned pt = tsc->scanPt;
    tsc->scanPt = (tsc->scanPt + 1) & 7;
    if (pt >= m.nSteps)
        return;
    tsc210xPrvAdcResult(tsc, steps[pt], tsc210xPrvInputFor(tsc, steps[pt]));
    if (pt == m.nSteps - 1u) {
        tsc->scanPt = 0;
        if (m.penOnly)
            tsc->tscFullTouchSetDone = true;
    }
}

void tsc210xPeriodic(Tsc210x* tsc)
{
    // A fresh touch starts the touch set from its first coordinate.
    if (tsc->inputStimulusPenDown && !tsc->tscPenDown)
        tsc->scanPt = 0;
    tsc->tscPenDown = tsc->inputStimulusPenDown;
    if (!(tsc->page1[pg1::tscAdc] & ADC_STOPPED))
        tsc210xPrvConvert(tsc);
    tscPintdavUpdate(tsc);
}

[[noreturn]] static void tsc210xPrvReadFail(const Tsc210x* tsc)
{
    fprintf(stderr, "TSC read %d.0x%02x -> FAIL\n", tsc->pgNo, tsc->addr);
    emuStop("halt for now\n");
}

// The page-1 or page-2 register the current command addresses, with its
// description; null when the page has no such register.
static uint16_t* tsc210xPrvCtlReg(Tsc210x* tsc, const TscRegDesc** desc)
{
    if (tsc->pgNo == 1 && tsc->addr < pg1::NUM) {
        *desc = &PAGE1_REGS[tsc->addr];
        return &tsc->page1[tsc->addr];
    }
    if (tsc->pgNo == 2 && tsc->addr < pg2::NUM) {
        *desc = &PAGE2_REGS[tsc->addr];
        return &tsc->page2[tsc->addr];
    }
    return nullptr;
}

// Reading a result takes it: once every result is read, data is no longer
// available.
static uint16_t tsc210xPrvPage0Read(Tsc210x* tsc)
{
    const uint8_t a = tsc->addr;
    if (a >= PAGE0_REGS || !PAGE0_STATUS_BITS[a] || (a == TSC_ADC_BAT2 && !tsc210xPrvIs2102(tsc)))
        tsc210xPrvReadFail(tsc);
    tsc->unreadConversions &= uint16_t(~(1u << a));
    if (!tsc->unreadConversions) {
        tsc->page1[pg1::tscStatus] &= ~STATUS_DATA_AVAIL;
        tsc->tscFullTouchSetDone = false;
    }
    tsc->page1[pg1::tscStatus] &= ~PAGE0_STATUS_BITS[a];
    tscPintdavUpdate(tsc);
    return tsc->page0[a];
}

static uint16_t tsc210xPrvRegRead(Tsc210x* tsc)
{
    if (tsc->pgNo == 0)
        return tsc210xPrvPage0Read(tsc);
    const TscRegDesc* d;
    const uint16_t* r = tsc210xPrvCtlReg(tsc, &d);
    if (!r || (tsc210xPrvIs2102(tsc) && (d->flags & (REG_ONLY2101 | REG_QUIET2102))))
        tsc210xPrvReadFail(tsc);
    if (tsc->pgNo == 1 && tsc->addr == pg1::tscAdc)
        return uint16_t((tsc->tscPenDown ? 0x8000 : 0) | ADC_STOPPED | (*r & 0x3FFF));
    if (tsc->pgNo == 1 && tsc->addr == pg1::tscStatus)
        return uint16_t((*r & ~STATUS_PSTCM) | STATUS_READS_ONE |
                        (tsc->page1[pg1::tscAdc] & ADC_PSTCM ? STATUS_PSTCM : 0));
    return *r & d->readMask;
}

static void tsc210xPrvRegWrite(Tsc210x* tsc, uint16_t v)
{
    fprintf(stderr, "TSC write %d.0x%02x <- 0x%04x\n", tsc->pgNo, tsc->addr, v);
    if (tsc->pgNo == 0) {
        fprintf(stderr, "TSC: ignoring write to page 0 (Reg 0x%02x)\n", tsc->addr);
        return;
    }
    const TscRegDesc* d;
    uint16_t* r = tsc210xPrvCtlReg(tsc, &d);
    if (!r || (tsc210xPrvIs2102(tsc) && (d->flags & REG_ONLY2101)))
        emuStop("halt for now\n");
    if (tsc210xPrvIs2102(tsc) && (d->flags & REG_QUIET2102))
        return;
    const uint16_t old = *r;
    *r = uint16_t((v & d->newMask) | (old & d->oldMask));

    if (tsc->pgNo == 2) {
        if (tsc->addr == pg2::dacPgaCtl)
            tsc->page2[pg2::audioCtl2] |= AUDIOCTL2_DAC_PGA_SET;
        return;
    }
    switch (tsc->addr) {
    case pg1::tscAdc:
        if ((old ^ v) & ADC_MODE_BITS)
            tsc->scanPt = 0;
        tsc210xPeriodic(tsc);
        break;
    case pg1::tscStatus: tscPintdavUpdate(tsc); break;
    case pg1::tscRstCtrl:
        if (v == RSTCTRL_RESET) {
            tsc210xPrvReset(tsc);
            tscPintdavUpdate(tsc);
        }
        break;
    default: break;
    }
}

uint_fast16_t tsc210xPrvSspClientProc(void* userData, uint_fast8_t nBits, uint_fast16_t got)
{
    Tsc210x* tsc = static_cast<Tsc210x*>(userData);
    if (nBits != 16) {
        fprintf(stderr, "TSC210x expects 16-bit SSP data\n");
        return 0;
    }
    if (!tsc->selected)
        return 0;
    if (!tsc->gotAddr) {
        tsc->gotAddr = true;
        tsc->isRead = got >> 15 & 1;
        tsc->pgNo = got >> 11 & 0xF;
        tsc->addr = got >> 5 & 0x3F;
        return 0;
    }
    if (!tsc->isRead) {
        tsc210xPrvRegWrite(tsc, uint16_t(got));
        return 0;
    }
    const uint16_t v = tsc210xPrvRegRead(tsc);
    fprintf(stderr, "TSC read %d.0x%02x -> 0x%04x\n", tsc->pgNo, tsc->addr, v);
    return v;
}

static void tsc210xPrvSelect(Tsc210x* tsc)
{
    tsc->selected = true;
    tsc->gotAddr = false;
}

// Only the falling edge matters: the chip stays selected when the pin goes
// back high, until the next falling edge starts a new command.
void tsc210xPrvGpioHandler(void* userData, uint32_t, bool oldState, bool newState)
{
    if (oldState && !newState)
        tsc210xPrvSelect(static_cast<Tsc210x*>(userData));
}

// A uWire transfer sends first and then receives: the received half is a
// second 16-bit word clocked with zeros going out.
uint_fast16_t tsc210xPrvUwireClientProc(void* userData, int_fast8_t bitsToDev, int_fast8_t bitsFromDev,
                                        uint_fast16_t sent)
{
    Tsc210x* tsc = static_cast<Tsc210x*>(userData);
    if (bitsToDev < 0 && bitsFromDev < 0) {
        if (sent)
            tsc210xPrvSelect(tsc);
        return 0;
    }
    if (bitsToDev)
        tsc210xPrvSspClientProc(tsc, uint_fast8_t(bitsToDev), sent);
    if (!bitsFromDev)
        return 0;
    return tsc210xPrvSspClientProc(tsc, uint_fast8_t(bitsFromDev), 0);
}

Tsc210x* tsc210xPrvInit(SocGpio* gpio, int8_t pintdavGpio, enum TscChipType typ)
{
    Tsc210x* tsc = unitAlloc<Tsc210x>("cannot alloc TSC210x");
    tsc->gpio = gpio;
    tsc->pintdavGpio = pintdavGpio;
    tsc->chipType = typ;
    tsc210xPrvReset(tsc);
    // A light touch: the pressure that a pen-down reports.
    tsc->inputStimulusPenZ1 = 200;
    tsc->inputStimulusPenZ2 = 1800;
    // PINTDAV is inactive from power-up, not only from the first scan.
    tscPintdavUpdate(tsc);
    return tsc;
}

void tsc210xPenInput(Tsc210x* tsc, int16_t x, int16_t y)
{
    tsc->inputStimulusPenX = uint16_t(x);
    tsc->inputStimulusPenY = uint16_t(y);
    tsc->inputStimulusPenDown = x >= 0 && y >= 0;
}

// The battery inputs go through the chip's divider (by 5 on the TSC2101, by
// 6 on the TSC2102); the others are taken in millivolts as they are. The
// conversion then measures them against the reference.
void tsc210xSetExtAdc(Tsc210x* tsc, enum TscExternalAdcType which, uint_fast16_t mV)
{
    if (unsigned(which) >= 6)
        return;
    if (which == TscExternalAdcBat1 || which == TscExternalAdcBat2)
        mV /= tsc210xPrvIs2102(tsc) ? 6 : 5;
    tsc->extAdc[which] = uint16_t(mV);
}
