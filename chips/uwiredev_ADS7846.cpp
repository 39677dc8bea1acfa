// ADS7846 touch-screen ADC. The serial interface is clocked one bit at a
// time: leading zeros are ignored until a start bit, which opens an 8-bit
// control byte (S, A2-A0, MODE, SER/DFR, PD1-PD0). The clock that completes
// the byte loads the selected channel's result into the 13-bit output
// register, whose top bit leaves on every clock, so a 12-bit result follows
// that clock MSB first. An 8-bit conversion (MODE set) reports the value
// times 16. Power-down bits are ignored.
//
// A selection clears the control bits received so far but not the start
// flag, so a byte cut short by a new selection completes with what follows;
// a completed byte without its start bit is a guest the model cannot follow
// and stops the emulation.
#include "uwiredev_ADS7846.h"

#include "util.h"

#include <cstdio>
#include <cstdlib>

static constexpr uint8_t CTRL_S = 1u << 7;
static constexpr unsigned CTRL_A_SHIFT = 4;
static constexpr uint8_t CTRL_MODE_8BIT = 1u << 3;
static constexpr uint8_t CTRL_SER = 1u << 2;  // single-ended, else differential
static constexpr unsigned CTRL_BITS = 8;
static constexpr unsigned TX_BITS = 13;
static constexpr uint16_t TX_MASK = (1u << TX_BITS) - 1;
static constexpr uint16_t ADC_MAX = 4095;
static constexpr uint32_t VREF_MV = 2500;

struct Ads7846 {
    SocGpio* gpio;
    int8_t penDownGpio;  // negative: not wired
    uint8_t selected : 1;
    uint8_t gotStart : 1;
    uint8_t nRxBits : 4;
    uint8_t rxBits;
    uint16_t txBuffer : TX_BITS;
    uint16_t x, y, z1, z2, temp0, temp1, aux, batt;
};

// Channel A's result; the differential reference takes the touch channels
// only.
static uint16_t ads7846prvMeasure(const Ads7846* ads, unsigned a, bool singleEnded)
{
    switch (a) {
    case 1: return ads->y;
    case 3: return ads->z1;
    case 4: return ads->z2;
    case 5: return ads->x;
    default: break;
    }
    if (!singleEnded) {
        fprintf(stderr, "ADS7846 cannot perform measurement %u in differential mode\n", a);
        return 0;
    }
    switch (a) {
    case 0: return ads->temp0;
    case 2: return ads->batt;
    case 6: return ads->aux;
    default: return ads->temp1;
    }
}

static void ads7846prvControl(Ads7846* ads, uint8_t ctrl)
{
    if (!(ctrl & CTRL_S))
        emuStop("ADS7846 expects top bit set in RXed byte. Got 0x%02x\n", ctrl);
    uint32_t v = ads7846prvMeasure(ads, ctrl >> CTRL_A_SHIFT & 7, ctrl & CTRL_SER);
    if (ctrl & CTRL_MODE_8BIT)
        v *= 16;
    ads->txBuffer = v & TX_MASK;
}

// One clock: `in` shifts in, and the output register's top bit comes out.
static bool ads7846prvBit(Ads7846* ads, bool in)
{
    if (ads->gotStart || in) {
        if (!ads->gotStart) {
            ads->gotStart = 1;
            ads->nRxBits = 0;
        }
        ads->rxBits = uint8_t(ads->rxBits << 1 | in);
        if (++ads->nRxBits == CTRL_BITS) {
            ads->gotStart = 0;
            ads7846prvControl(ads, ads->rxBits);
        }
    }
    const bool out = ads->txBuffer >> (TX_BITS - 1) & 1;
    ads->txBuffer = (ads->txBuffer << 1) & TX_MASK;
    return out;
}

// The host's bits, MSB first; what comes out meanwhile is lost.
static void ads7846prvRx(Ads7846* ads, uint_fast16_t sent, unsigned nBits)
{
    for (unsigned i = nBits; i-- > 0;)
        ads7846prvBit(ads, i < 16 && (sent >> i & 1));
}

// nBits clocked with zeros going in, collected MSB first.
static uint_fast16_t ads7846prvTx(Ads7846* ads, unsigned nBits)
{
    uint_fast16_t got = 0;
    for (unsigned i = 0; i < nBits; i++)
        got = uint_fast16_t(got << 1 | ads7846prvBit(ads, false));
    return got;
}

uint_fast16_t ads7846prvUwireClientProc(void* userData, int_fast8_t bitsToDev, int_fast8_t bitsFromDev,
                                        uint_fast16_t sent)
{
    Ads7846* ads = static_cast<Ads7846*>(userData);
    if (bitsToDev < 0 && bitsFromDev < 0) {
        ads->selected = sent != 0;
        if (ads->selected) {
            ads->rxBits = 0;
            ads->nRxBits = 0;
        }
        return 0;
    }
    if (!ads->selected)
        return 0;
    ads7846prvRx(ads, sent, unsigned(bitsToDev));
    return ads7846prvTx(ads, unsigned(bitsFromDev));
}

static void ads7846prvPenLine(Ads7846* ads, bool penDown)
{
    if (ads->penDownGpio >= 0)
        socGpioSetState(ads->gpio, uint_fast8_t(ads->penDownGpio), !penDown);
}

Ads7846* ads7846init(SocUwire* uw, uint_fast8_t uWireCsNo, SocGpio* gpio, int8_t penDownGpio)
{
    Ads7846* ads = unitAlloc<Ads7846>("cannot alloc ADS7846");
    ads->gpio = gpio;
    ads->penDownGpio = penDownGpio;
    if (!socUwireAddClient(uw, uWireCsNo, ads7846prvUwireClientProc, ads)) {
        fputs("cannot add ADS7846 to uWire\n", stderr);
        abort();
    }
    ads7846prvPenLine(ads, false);
    return ads;
}

void ads7846setAdc(Ads7846* ads, enum Ads7846auxType adc, uint32_t mV)
{
    // Full scale at the reference; a higher input saturates.
    const uint16_t count = uint16_t(mV >= VREF_MV ? ADC_MAX : mV * ADC_MAX / VREF_MV);
    switch (adc) {
    case Ads7846auxTypeBatt: ads->batt = count; break;
    case Ads7846auxTypeAux: ads->aux = count; break;
    case Ads7846auxTypeTemp0: ads->temp0 = count; break;
    case Ads7846auxTypeTemp1: ads->temp1 = count; break;
    }
}

void ads7846penInput(Ads7846* ads, uint16_t x, uint16_t y, uint16_t z)
{
    ads->x = x;
    ads->y = y;
    ads->z1 = z;
    ads->z2 = uint16_t(ADC_MAX - z);
    ads7846prvPenLine(ads, z != 0);
}
