// AD7873 touch-screen ADC. Every 12-bit transfer shifts out the result of
// the previous command while the next command shifts in, so a result comes
// back one transfer late. The whole received word is taken as the command;
// the channels answer the pen position, a pen-down indication instead of the
// pressure, the battery and the auxiliary input. PENIRQ (active low) follows
// the pen only at the periodic step.
#include "sspdev_AD7873.h"

#include "util.h"

#include <cstdio>

static constexpr uint_fast8_t AD7873_BITS = 12;
static constexpr uint16_t ADC_MAX = 4095;
static constexpr uint16_t PEN_DOWN_PRESSURE = 2047;

// Commands as the guest sends them, one per channel and mode it uses.
static constexpr uint16_t CMD_X = 0x93;
static constexpr uint16_t CMD_VBAT = 0xA6;
static constexpr uint16_t CMD_Z = 0xB8;
static constexpr uint16_t CMD_Y = 0xD0;
static constexpr uint16_t CMD_Y_PD = 0xD3;
static constexpr uint16_t CMD_AUX = 0xE6;
static constexpr uint16_t CMD_AUX_PD = 0xE7;

struct Ad7873 {
    SocGpio* gpio;
    int8_t penIntGpio;  // negative: not wired
    uint16_t prevVal;   // shifted out by the next transfer
    bool penDown;
    int16_t penX, penY;  // raw panel values; -1 while the pen is up
    uint16_t vBattAdcVal, vAuxAdcVal;
};

static uint16_t ad7873prvResult(const Ad7873* ad, uint_fast16_t cmd)
{
    switch (cmd) {
    case CMD_X: return uint16_t(ad->penX);
    case CMD_VBAT: return ad->vBattAdcVal;
    case CMD_Z: return ad->penDown ? PEN_DOWN_PRESSURE : 0;
    case CMD_Y:
    case CMD_Y_PD: return uint16_t(ad->penY);
    case CMD_AUX:
    case CMD_AUX_PD: return ad->vAuxAdcVal;
    default:
        fprintf(stderr, "AD7873: not sure how to deal with command 0x%04x\n", unsigned(cmd));
        return 0;
    }
}

static uint_fast16_t ad7873prvSspClientProc(void* userData, uint_fast8_t nBits, uint_fast16_t got)
{
    Ad7873* ad = static_cast<Ad7873*>(userData);
    if (nBits != AD7873_BITS) {
        fprintf(stderr, "expecting 12-bit format!\n");
        return 0;
    }
    const uint16_t ret = ad->prevVal;
    ad->prevVal = ad7873prvResult(ad, got);
    return ret;
}

Ad7873* ad7873Init(SocSsp* ssp, SocGpio* gpio, int8_t penIntGpio)
{
    Ad7873* ad = unitAlloc<Ad7873>("cannot alloc AD7873");
    ad->gpio = gpio;
    ad->penIntGpio = penIntGpio;
    if (!socSspAddClient(ssp, ad7873prvSspClientProc, ad)) {
        fputs("cannot add AD7873 to SSP\n", stderr);
        abort();
    }
    return ad;
}

void ad7873Periodic(Ad7873* ad)
{
    if (ad->penIntGpio >= 0)
        socGpioSetState(ad->gpio, uint_fast8_t(ad->penIntGpio), !ad->penDown);
}

// The chip's X axis is the caller's second coordinate.
void ad7873PenInput(Ad7873* ad, int16_t x, int16_t y)
{
    ad->penDown = x >= 0 && y >= 0;
    ad->penX = ad->penDown ? y : -1;
    ad->penY = ad->penDown ? x : -1;
}

// 12 bits against the 2.5 V reference; the battery input is divided by 4
// inside the chip first.
static uint16_t ad7873prvCounts(uint32_t mV, uint32_t fullScaleMv)
{
    const uint32_t counts = mV * 4096 / fullScaleMv;
    return uint16_t(counts > ADC_MAX ? ADC_MAX : counts);
}

void ad7873setVbatt(Ad7873* ad, uint16_t mV)
{
    ad->vBattAdcVal = ad7873prvCounts(mV, 4 * 2500);
}

void ad7873setVaux(Ad7873* ad, uint16_t mV)
{
    ad->vAuxAdcVal = ad7873prvCounts(mV, 2500);
}
