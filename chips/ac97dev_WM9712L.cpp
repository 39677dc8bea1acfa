// Wolfson WM9712L AC97 codec and touch digitiser. The mixer, power, rate and
// GPIO registers are storage; nothing reaches the host's sound: each tick the
// codec takes one playback sample and drops it, and delivers one silent
// sample to the PCM and microphone inputs. The digitiser converts the pen's
// position, its pressure or an auxiliary input when polled or, in continuous
// mode, every tick, and delivers the 16-bit data word either in the AC97 modem
// receive slot or in DIGI_RES. In coordinate mode one conversion yields X, Y
// and the selected extra input, one word per tick.
#include "ac97dev_WM9712L.h"

#include "ac97dev_WM97xxDigitiser.h"
#include "util.h"

#include <cstdio>

namespace WM9712REG {
constexpr uint32_t RESET = 0x00;
constexpr uint32_t OUT2VOL = 0x02;
constexpr uint32_t HPVOL = 0x04;
constexpr uint32_t MONOOUTVOL = 0x06;
constexpr uint32_t PHONEVOL = 0x0A;
constexpr uint32_t MICVOL = 0x0E;
constexpr uint32_t LENEINVOL = 0x10;
constexpr uint32_t SIDETONEVOL = 0x14;
constexpr uint32_t OUT3VOL = 0x16;
constexpr uint32_t DACVOL = 0x18;
constexpr uint32_t RECSEL = 0x1A;
constexpr uint32_t RECGAIN = 0x1C;
constexpr uint32_t PDOWN1 = 0x24;
constexpr uint32_t PDOWN2 = 0x26;
constexpr uint32_t EXTDAUDIOID = 0x28;
constexpr uint32_t EXTDAUDIOCTL = 0x2A;
constexpr uint32_t DACRATE = 0x2C;
constexpr uint32_t AUXDACRATE = 0x2E;
constexpr uint32_t ADCRATE = 0x32;
constexpr uint32_t GPIOCFG = 0x4C;
constexpr uint32_t GPIOPOLTYP = 0x4E;
constexpr uint32_t GPIOSTICKY = 0x50;
constexpr uint32_t GPIOWAKE = 0x52;
constexpr uint32_t GPIOSTA = 0x54;
constexpr uint32_t GPIOSHARE = 0x56;
constexpr uint32_t ADDFUNC1 = 0x58;
constexpr uint32_t VENDORTEST = 0x5A;
constexpr uint32_t ADDFUNC2 = 0x5C;
constexpr uint32_t DIGI1 = 0x76;
constexpr uint32_t DIGI2 = 0x78;
constexpr uint32_t DIGI_RES = 0x7A;
constexpr uint32_t VID1 = 0x7C;
constexpr uint32_t VID2 = 0x7E;
}  // namespace WM9712REG

// Fixed answers: the reset register's capabilities, the extended-audio ID and
// the vendor ID "WML" with the chip's revision.
static constexpr uint16_t RESET_VALUE = 0x6174;
static constexpr uint16_t EXTDAUDIOID_VALUE = 0x0405;
static constexpr uint16_t VID1_VALUE = 0x574D;
static constexpr uint16_t VID2_VALUE = 0x4C12;

using namespace wm97xx;

// DIGI1.
static constexpr uint16_t DIGI1_CTC = 0x0400;  // continuous conversion
// DIGI2.
static constexpr uint16_t DIGI2_WAIT = 0x0200;  // no new result until DIGI_RES was read
static constexpr uint16_t DIGI2_PDEN = 0x0800;  // continuous conversion only while the pen is down
// GPIOSHARE: the pen-down pin is given to another function and reads low.
static constexpr uint16_t GPIOSHARE_PENDOWN_OFF = 0x0008;

static constexpr uint16_t PEN_UP_COORD = 0xFFF;

enum WM9712LsampleIdx {
    WM9712LsampleIdxNone = 0,
    WM9712LsampleIdxX = 1,
    WM9712LsampleIdxY = 2,
    WM9712LsampleIdxPressure = 3,
    WM9712LsampleIdxAux1 = 4,
    WM9712LsampleIdxAux2 = 5,
    WM9712LsampleIdxBmon = 6,
    WM9712LsampleIdxAux3 = 7,
};

static constexpr unsigned NUM_AUX = 4;

struct WM9712L {
    SocGpio* gpio;
    SocAC97* ac97;
    int8_t penDownPin;
    uint16_t digiRegs[3];  // DIGI1, DIGI2, DIGI_RES
    uint16_t addFunc1, vendorTest, addFunc2, pdown1, pdown2, extdCtl, recSel;
    uint16_t gpioCfg, gpioPolTyp, gpioSticky, gpioWake, gpioStatus, gpioSharing;
    uint16_t dacRate, auxDacRate, adcRate;
    uint16_t volOut2, volHP, volMono, volPhone, volMic, volOut3, volLineIn, dacVol, recGain, volSidetone;
    uint16_t vAux[NUM_AUX];
    uint16_t penX, penY, penZ;
    bool penDown;
    bool haveUnreadPenData;
    uint8_t numUnreadDatas;
    uint16_t otherTwo[2];
};

// The registers that read back what was written.
static uint16_t* wm9712LprvStorage(WM9712L* wm, uint32_t regAddr)
{
    switch (regAddr) {
    case WM9712REG::OUT2VOL: return &wm->volOut2;
    case WM9712REG::HPVOL: return &wm->volHP;
    case WM9712REG::MONOOUTVOL: return &wm->volMono;
    case WM9712REG::PHONEVOL: return &wm->volPhone;
    case WM9712REG::MICVOL: return &wm->volMic;
    case WM9712REG::LENEINVOL: return &wm->volLineIn;
    case WM9712REG::SIDETONEVOL: return &wm->volSidetone;
    case WM9712REG::OUT3VOL: return &wm->volOut3;
    case WM9712REG::DACVOL: return &wm->dacVol;
    case WM9712REG::RECSEL: return &wm->recSel;
    case WM9712REG::RECGAIN: return &wm->recGain;
    case WM9712REG::PDOWN1: return &wm->pdown1;
    case WM9712REG::PDOWN2: return &wm->pdown2;
    case WM9712REG::EXTDAUDIOCTL: return &wm->extdCtl;
    case WM9712REG::DACRATE: return &wm->dacRate;
    case WM9712REG::AUXDACRATE: return &wm->auxDacRate;
    case WM9712REG::ADCRATE: return &wm->adcRate;
    case WM9712REG::GPIOCFG: return &wm->gpioCfg;
    case WM9712REG::GPIOPOLTYP: return &wm->gpioPolTyp;
    case WM9712REG::GPIOSTICKY: return &wm->gpioSticky;
    case WM9712REG::GPIOWAKE: return &wm->gpioWake;
    case WM9712REG::GPIOSTA: return &wm->gpioStatus;
    case WM9712REG::GPIOSHARE: return &wm->gpioSharing;
    case WM9712REG::ADDFUNC1: return &wm->addFunc1;
    case WM9712REG::VENDORTEST: return &wm->vendorTest;
    case WM9712REG::ADDFUNC2: return &wm->addFunc2;
    case WM9712REG::DIGI1: return &wm->digiRegs[0];
    case WM9712REG::DIGI2: return &wm->digiRegs[1];
    default: return nullptr;
    }
}

struct WM9712LresetValue {
    uint32_t regAddr;
    uint16_t val;
};

// The storage registers that do not come out of reset as 0.
static constexpr WM9712LresetValue kResetValues[] = {
    {WM9712REG::OUT2VOL, 0x8000},      {WM9712REG::HPVOL, 0x8000},     {WM9712REG::MONOOUTVOL, 0x8000},
    {WM9712REG::PHONEVOL, 0xC008},     {WM9712REG::MICVOL, 0x6808},    {WM9712REG::LENEINVOL, 0xE808},
    {WM9712REG::SIDETONEVOL, 0xAD00},  {WM9712REG::OUT3VOL, 0x8000},   {WM9712REG::DACVOL, 0xE808},
    {WM9712REG::RECSEL, 0x3000},       {WM9712REG::RECGAIN, 0x8000},   {WM9712REG::EXTDAUDIOCTL, 0x0410},
    {WM9712REG::DACRATE, 0xBB80},      {WM9712REG::AUXDACRATE, 0xBB80}, {WM9712REG::ADCRATE, 0xBB80},
    {WM9712REG::GPIOCFG, 0xF83E},      {WM9712REG::GPIOPOLTYP, 0xFFFF}, {WM9712REG::GPIOSHARE, 0xF83E},
    {WM9712REG::ADDFUNC1, 0x0008},
};

// The pen-down line follows the pen unless the pin is shared away.
static void wm9712LprvGpioRecalc(WM9712L* wm)
{
    if (wm->penDownPin < 0)
        return;
    socGpioSetState(wm->gpio, uint8_t(wm->penDownPin), !(wm->gpioSharing & GPIOSHARE_PENDOWN_OFF) && wm->penDown);
}

static bool wm9712LprvCodecRegR(void* userData, uint32_t regAddr, uint16_t* regValP)
{
    WM9712L* wm = static_cast<WM9712L*>(userData);
    switch (regAddr) {
    case WM9712REG::RESET: *regValP = RESET_VALUE; return true;
    case WM9712REG::EXTDAUDIOID: *regValP = EXTDAUDIOID_VALUE; return true;
    case WM9712REG::VID1: *regValP = VID1_VALUE; return true;
    case WM9712REG::VID2: *regValP = VID2_VALUE; return true;
    case WM9712REG::DIGI_RES:
        // The pen bit shows the pen as it is now, not at the conversion.
        *regValP = (wm->digiRegs[2] & ~WORD_PENDOWN) | (wm->penDown ? WORD_PENDOWN : 0);
        wm->haveUnreadPenData = false;
        return true;
    }
    const uint16_t* r = wm9712LprvStorage(wm, regAddr);
    if (!r) {
        fprintf(stderr, "unknown reg read [0x%04x]\n", (unsigned)regAddr);
        return false;
    }
    *regValP = *r;
    return true;
}

static bool wm9712LprvCodecRegW(void* userData, uint32_t regAddr, uint16_t val)
{
    WM9712L* wm = static_cast<WM9712L*>(userData);
    uint16_t* r = wm9712LprvStorage(wm, regAddr);
    if (!r) {
        fprintf(stderr, "unknown reg wri [0x%04x] -> [0x%04x]\n", (unsigned)val, (unsigned)regAddr);
        return false;
    }
    *r = val;
    if (regAddr == WM9712REG::GPIOCFG || regAddr == WM9712REG::GPIOPOLTYP || regAddr == WM9712REG::GPIOSHARE)
        wm9712LprvGpioRecalc(wm);
    return true;
}

// The secondary-audio and modem slots: the chip answers nothing there.
static bool wm9712LprvUnusedRegR(void*, uint32_t, uint16_t*)
{
    return false;
}

static bool wm9712LprvUnusedRegW(void*, uint32_t, uint16_t)
{
    return false;
}

static uint16_t wm9712LprvWord(uint16_t value, unsigned which)
{
    return uint16_t((value & WORD_VALUE) | which << WORD_SRC_SHIFT);
}

static uint16_t wm9712LprvGetSample(const WM9712L* wm, unsigned which)
{
    switch (which) {
    case WM9712LsampleIdxX: return wm9712LprvWord(wm->penX, which);
    case WM9712LsampleIdxY: return wm9712LprvWord(wm->penY, which);
    case WM9712LsampleIdxPressure: return wm9712LprvWord(wm->penZ, which);
    case WM9712LsampleIdxAux1 ... WM9712LsampleIdxAux3:
        return wm9712LprvWord(wm->vAux[which - WM9712LsampleIdxAux1], which);
    default: return 0;
    }
}

// Conversions run when polled or, in continuous mode, on every tick (only
// while the pen is down with PDEN); slot words get the pen bit as they go.
static void wm9712LprvHaveModemOutSample(WM9712L* wm)
{
    digitiserStep(
        wm, DIGI2_WAIT,
        [wm](uint16_t d1) { return (d1 & DIGI1_CTC) && (wm->penDown || !(wm->digiRegs[1] & DIGI2_PDEN)); },
        [wm](unsigned which) { return wm9712LprvGetSample(wm, which); },
        [wm](uint16_t word) {
            socAC97clientClientHaveData(wm->ac97, Ac97PrimaryModem, word | (wm->penDown ? WORD_PENDOWN : 0));
        });
}

WM9712L* wm9712LInit(SocAC97* ac97, SocGpio* gpio, int8_t penDownPin)
{
    WM9712L* wm = unitAlloc<WM9712L>("cannot alloc WM9712L");
    wm->gpio = gpio;
    wm->ac97 = ac97;
    wm->penDownPin = penDownPin;
    for (const WM9712LresetValue& r : kResetValues)
        *wm9712LprvStorage(wm, r.regAddr) = r.val;
    socAC97clientAdd(ac97, Ac97PrimaryAudio, wm9712LprvCodecRegR, wm9712LprvCodecRegW, wm);
    socAC97clientAdd(ac97, Ac97SecondaryAudio, wm9712LprvUnusedRegR, wm9712LprvUnusedRegW, wm);
    socAC97clientAdd(ac97, Ac97PrimaryModem, wm9712LprvUnusedRegR, wm9712LprvUnusedRegW, wm);
    return wm;
}

void wm9712LsetAuxVoltage(WM9712L* wm, enum WM9712LauxPin which, uint32_t mV)
{
    if (unsigned(which) < NUM_AUX)
        wm->vAux[which] = uint16_t(mV);
}

void wm9712LsetPen(WM9712L* wm, int16_t x, int16_t y, int16_t press)
{
    wm->penDown = x >= 0 && y >= 0;
    wm->penX = wm->penDown ? uint16_t(x) : PEN_UP_COORD;
    wm->penY = wm->penDown ? uint16_t(y) : PEN_UP_COORD;
    wm->penZ = wm->penDown ? uint16_t(press) : 0;
    wm9712LprvGpioRecalc(wm);
}

void wm9712Lperiodic(WM9712L* wm)
{
    uint32_t played;
    socAC97clientClientWantData(wm->ac97, Ac97PrimaryAudio, &played);
    socAC97clientClientHaveData(wm->ac97, Ac97PrimaryAudio, 0);
    socAC97clientClientHaveData(wm->ac97, Ac97SecondaryAudio, 0);
    wm9712LprvHaveModemOutSample(wm);
    wm9712LprvGpioRecalc(wm);
}
