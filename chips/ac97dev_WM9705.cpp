// Wolfson WM9705 AC97 codec and touch digitiser. The mixer, power and rate
// registers are storage; nothing reaches the host's sound: each tick the codec
// takes one playback sample and drops it, and delivers one silent sample to
// the PCM and microphone inputs. The digitiser converts the pen's position,
// its pressure or an auxiliary input when polled, while the pen is down, or on
// every tick unless DIGI2 asks for the pen; it delivers the 16-bit data word
// either in the AC97 modem receive slot or in DIGI_RES. In coordinate mode one
// conversion yields X, Y and the selected extra input, one word per tick.
// Every register access the guest makes is traced on standard error.
#include "ac97dev_WM9705.h"

#include "ac97dev_WM97xxDigitiser.h"
#include "util.h"

#include <array>
#include <cstdio>

namespace WM9705REG {
constexpr uint32_t RESET = 0x00;
constexpr uint32_t VOLMASTER = 0x02;
constexpr uint32_t VOLHPHONE = 0x04;
constexpr uint32_t VOLMASTERMONO = 0x06;
constexpr uint32_t VOLPCBEEP = 0x0A;
constexpr uint32_t VOLPHONE = 0x0C;
constexpr uint32_t VOLMIC = 0x0E;
constexpr uint32_t VOLLINEIN = 0x10;
constexpr uint32_t VOLCD = 0x12;
constexpr uint32_t VOLVIDEO = 0x14;
constexpr uint32_t VOLAUX = 0x16;
constexpr uint32_t VOLPCMOUT = 0x18;
constexpr uint32_t RECSELECT = 0x1A;
constexpr uint32_t VOLRECGAIN = 0x1C;
constexpr uint32_t GENERALPURPOSE = 0x20;
constexpr uint32_t POWERDOWN = 0x26;
constexpr uint32_t EXTDAUDIO = 0x2A;
constexpr uint32_t DACRATE = 0x2C;
constexpr uint32_t ADCRATE = 0x32;
constexpr uint32_t MIXERPATHMUTE = 0x5A;
constexpr uint32_t ADDFUNCCTL = 0x5C;
constexpr uint32_t ADDFUNC = 0x74;
constexpr uint32_t DIGI1 = 0x76;
constexpr uint32_t DIGI2 = 0x78;
constexpr uint32_t DIGI_RES = 0x7A;
constexpr uint32_t VID1 = 0x7C;
constexpr uint32_t VID2 = 0x7E;
}  // namespace WM9705REG

// Fixed answers: the reset register's capabilities and the vendor ID "WML"
// with the chip's revision.
static constexpr uint16_t RESET_VALUE = 0x6150;
static constexpr uint16_t VID1_VALUE = 0x574D;
static constexpr uint16_t VID2_VALUE = 0x4C05;

using namespace wm97xx;

// DIGI2.
static constexpr uint16_t DIGI2_WAIT = 0x0100;  // no new result until DIGI_RES was read
static constexpr uint16_t DIGI2_PRP = 0x1000;   // unpolled conversions only while the pen is down

// The auxiliary ADC's full scale is its 3.3 V reference.
static constexpr uint64_t AUX_FULL_SCALE_MV = 3300;
static constexpr uint64_t AUX_COUNTS = 4096;

enum WM9705sampleIdx {
    WM9705sampleIdxNone = 0,
    WM9705sampleIdxX = 1,
    WM9705sampleIdxY = 2,
    WM9705sampleIdxPressure = 3,
    WM9705sampleIdxBmon = 4,
    WM9705sampleIdxAuxAdc = 5,
    WM9705sampleIdxPhone = 6,
    WM9705sampleIdxPcBeep = 7,
};

static constexpr unsigned NUM_AUX = 4;

struct WM9705VolumeReg {
    uint32_t regAddr;
    uint16_t reset;
};

// The volume registers in the order of `volumes`, with their reset values.
static constexpr WM9705VolumeReg kVolumeRegs[] = {
    {WM9705REG::VOLMASTER, 0x8000}, {WM9705REG::VOLHPHONE, 0x8000}, {WM9705REG::VOLMASTERMONO, 0x8000},
    {WM9705REG::VOLPCBEEP, 0x8000}, {WM9705REG::VOLPHONE, 0x8008},  {WM9705REG::VOLMIC, 0x8008},
    {WM9705REG::VOLLINEIN, 0x8808}, {WM9705REG::VOLCD, 0x8808},     {WM9705REG::VOLVIDEO, 0x8808},
    {WM9705REG::VOLAUX, 0x8808},    {WM9705REG::VOLPCMOUT, 0x8808}, {WM9705REG::VOLRECGAIN, 0x8000},
};
static constexpr unsigned NUM_VOLUMES = sizeof(kVolumeRegs) / sizeof(kVolumeRegs[0]);

// Register address / 2 to volume index, -1 for the addresses in that range
// that are no volume.
static constexpr auto volmap = [] {
    std::array<int8_t, WM9705REG::VOLRECGAIN / 2 + 1> map{};
    map.fill(-1);
    for (unsigned i = 0; i < NUM_VOLUMES; i++)
        map[kVolumeRegs[i].regAddr / 2] = int8_t(i);
    return map;
}();

struct WM9705 {
    SocAC97* ac97;
    uint16_t digiRegs[3];  // DIGI1, DIGI2, DIGI_RES
    uint16_t volumes[NUM_VOLUMES];
    uint16_t powerdownReg, extdAudio, dacrate, adcrate, generalPurpose, addtlFuncCtl, recSelect, addFunc,
        mixerPathMute;
    uint16_t vAux[NUM_AUX];
    uint16_t penX, penY, penZ;
    bool penDown;
    bool haveUnreadPenData;
    uint8_t numUnreadDatas;
    uint16_t otherTwo[2];
};

// The registers that read back what was written.
static uint16_t* wm9705prvStorage(WM9705* wm, uint32_t regAddr)
{
    if (regAddr / 2 < volmap.size() && volmap[regAddr / 2] >= 0)
        return &wm->volumes[volmap[regAddr / 2]];
    switch (regAddr) {
    case WM9705REG::RECSELECT: return &wm->recSelect;
    case WM9705REG::GENERALPURPOSE: return &wm->generalPurpose;
    case WM9705REG::POWERDOWN: return &wm->powerdownReg;
    case WM9705REG::EXTDAUDIO: return &wm->extdAudio;
    case WM9705REG::DACRATE: return &wm->dacrate;
    case WM9705REG::ADCRATE: return &wm->adcrate;
    case WM9705REG::MIXERPATHMUTE: return &wm->mixerPathMute;
    case WM9705REG::ADDFUNCCTL: return &wm->addtlFuncCtl;
    case WM9705REG::ADDFUNC: return &wm->addFunc;
    case WM9705REG::DIGI1: return &wm->digiRegs[0];
    case WM9705REG::DIGI2: return &wm->digiRegs[1];
    default: return nullptr;
    }
}

static bool wm9705prvCodecRegR(void* userData, uint32_t regAddr, uint16_t* regValP)
{
    WM9705* wm = static_cast<WM9705*>(userData);
    fprintf(stderr, "codec read [0x%04x]\n", (unsigned)regAddr);
    switch (regAddr) {
    case WM9705REG::RESET: *regValP = RESET_VALUE; return true;
    case WM9705REG::VID1: *regValP = VID1_VALUE; return true;
    case WM9705REG::VID2: *regValP = VID2_VALUE; return true;
    case WM9705REG::DIGI_RES:
        *regValP = wm->digiRegs[2];
        wm->haveUnreadPenData = false;
        return true;
    }
    const uint16_t* r = wm9705prvStorage(wm, regAddr);
    if (!r) {
        fputs("unknown reg\n", stderr);
        return false;
    }
    *regValP = *r;
    return true;
}

static bool wm9705prvCodecRegW(void* userData, uint32_t regAddr, uint16_t val)
{
    WM9705* wm = static_cast<WM9705*>(userData);
    fprintf(stderr, "codec wri 0x%04x -> [0x%04x]\n", (unsigned)val, (unsigned)regAddr);
    uint16_t* r = wm9705prvStorage(wm, regAddr);
    if (!r) {
        fputs("unknown reg\n", stderr);
        return false;
    }
    *r = val;
    return true;
}

// The secondary-audio and modem slots: the chip answers nothing there.
static bool wm9705prvCodecUnusedRegR(void*, uint32_t, uint16_t*)
{
    return false;
}

static bool wm9705prvCodecUnusedRegW(void*, uint32_t, uint16_t)
{
    return false;
}

static uint16_t wm9705prvWord(const WM9705* wm, uint16_t value, unsigned which)
{
    return uint16_t((value & WORD_VALUE) | which << WORD_SRC_SHIFT | (wm->penDown ? WORD_PENDOWN : 0));
}

static uint16_t wm9705prvGetSample(const WM9705* wm, unsigned which)
{
    switch (which) {
    case WM9705sampleIdxX: return wm9705prvWord(wm, wm->penX, which);
    case WM9705sampleIdxY: return wm9705prvWord(wm, wm->penY, which);
    case WM9705sampleIdxPressure: return wm9705prvWord(wm, wm->penZ, which);
    case WM9705sampleIdxBmon ... WM9705sampleIdxPcBeep:
        return wm9705prvWord(wm, wm->vAux[which - WM9705sampleIdxBmon], which);
    default: return wm9705prvWord(wm, 0, 0);
    }
}

// Unpolled conversions run on every tick, or with PRP only while the pen is
// down; words go to the slot as they were made.
static void wm9705prvHaveModemOutSample(WM9705* wm)
{
    digitiserStep(
        wm, DIGI2_WAIT, [wm](uint16_t) { return wm->penDown || !(wm->digiRegs[1] & DIGI2_PRP); },
        [wm](unsigned which) { return wm9705prvGetSample(wm, which); },
        [wm](uint16_t word) { socAC97clientClientHaveData(wm->ac97, Ac97PrimaryModem, word); });
}

WM9705* wm9705Init(SocAC97* ac97)
{
    WM9705* wm = unitAlloc<WM9705>("cannot alloc WM9705");
    wm->ac97 = ac97;
    for (unsigned i = 0; i < NUM_VOLUMES; i++)
        wm->volumes[i] = kVolumeRegs[i].reset;
    wm->powerdownReg = 0x000F;
    wm->dacrate = 0xBB80;
    wm->adcrate = 0xBB80;
    socAC97clientAdd(ac97, Ac97PrimaryAudio, wm9705prvCodecRegR, wm9705prvCodecRegW, wm);
    socAC97clientAdd(ac97, Ac97SecondaryAudio, wm9705prvCodecUnusedRegR, wm9705prvCodecUnusedRegW, wm);
    socAC97clientAdd(ac97, Ac97PrimaryModem, wm9705prvCodecUnusedRegR, wm9705prvCodecUnusedRegW, wm);
    return wm;
}

void wm9705setAuxVoltage(WM9705* wm, enum WM9705auxPin which, uint32_t mV)
{
    if (unsigned(which) >= NUM_AUX)
        return;
    const uint64_t counts = mV * AUX_COUNTS / AUX_FULL_SCALE_MV;
    wm->vAux[which] = uint16_t(counts > WORD_VALUE ? WORD_VALUE : counts);
}

void wm9705setPen(WM9705* wm, int16_t x, int16_t y, int16_t press)
{
    wm->penDown = x >= 0 && y >= 0;
    if (!wm->penDown)
        return;
    wm->penX = uint16_t(x);
    wm->penY = uint16_t(y);
    wm->penZ = uint16_t(press);
}

void wm9705periodic(WM9705* wm)
{
    uint32_t played;
    socAC97clientClientWantData(wm->ac97, Ac97PrimaryAudio, &played);
    socAC97clientClientHaveData(wm->ac97, Ac97PrimaryAudio, 0);
    socAC97clientClientHaveData(wm->ac97, Ac97SecondaryAudio, 0);
    wm9705prvHaveModemOutSample(wm);
}
