// S3C24xx GPIO. Port A is output or function only. In the other ports a pin's
// level is its output latch while GPxCON has it as an output, the level the
// board drives while it is an input or in function 0, and low in function 1;
// GPxDAT reads the levels. GPxUP, the filters, MISCCR, DCLKCON and the drive
// strength registers are stored only.
//
// External interrupts: every recalculation looks at the pins of ports F
// (EINT0-7) and G (EINT8-23) and sets EINTPEND bits by the EXTINT modes; no
// level ever clears one. EINT0-3 are bits 0-3 of EINTPEND, which the guest
// can neither read nor clear there: it acknowledges them in the interrupt
// controller alone. EINTMASK is stored and read back but gates nothing.
#include "s3c24xx_GPIO.h"

#include "s3c24xx_IC.h"
#include "util.h"

#include <cstring>

namespace reg {
constexpr uint32_t GPACON = 0x00;
constexpr uint32_t GPADAT = 0x04;
constexpr uint32_t GPBCON = 0x10;  // ports B-H 0x10 apart: CON, DAT, UP
constexpr uint32_t GPHUP = 0x78;
constexpr uint32_t MISCCR = 0x80;
constexpr uint32_t DCLKCON = 0x84;
constexpr uint32_t EXTINT0 = 0x88;  // EXTINT0-2
constexpr uint32_t EXTINT2 = 0x90;
constexpr uint32_t EINTFLT0 = 0x94;  // EINTFLT0-3
constexpr uint32_t EINTFLT3 = 0xA0;
constexpr uint32_t EINTMASK = 0xA4;
constexpr uint32_t EINTPEND = 0xA8;
constexpr uint32_t GSTATUS0 = 0xAC;
constexpr uint32_t GSTATUS1 = 0xB0;
constexpr uint32_t GSTATUS2 = 0xB4;
constexpr uint32_t GSTATUS3 = 0xB8;
constexpr uint32_t GSTATUS4 = 0xBC;
// S3C2440 only from here on.
constexpr uint32_t DSC0 = 0xC4;
constexpr uint32_t DSC1 = 0xC8;
constexpr uint32_t MSLCON = 0xCC;
constexpr uint32_t GPJCON = 0xD0;
constexpr uint32_t GPJUP = 0xD8;
}  // namespace reg

enum : unsigned { BANK_CON, BANK_DAT, BANK_UP };

static constexpr uint32_t GPA_MASK = 0x7FFFFF;
static constexpr unsigned USEFUL_GPIOS_FIRST_BANK = 25;
static constexpr unsigned NUM_NORMAL_BANKS = 8;
static constexpr unsigned NUM_GPIOS_NORMAL_BANK = 16;
static constexpr unsigned NUM_SPECIAL_GPIOS = 4;
static constexpr unsigned BANK_J = 7;
static constexpr uint32_t MISCCR_MASK = 0x7F377B;
static constexpr uint32_t DCLKCON_MASK = 0x0FF30FF3;
static constexpr uint32_t EINTMASK_MASK = 0xFFFFF0;
static constexpr uint32_t EINTPEND_GUEST = 0xFFFFFFF0;  // bits 0-3 are not the guest's
static constexpr uint32_t MSLCON_MASK = 0xFFF;
static constexpr uint32_t GSTATUS1_2440 = 0x32440001;
static constexpr uint32_t GSTATUS1_2410 = 0x32410002;

enum : unsigned { CON_INPUT, CON_OUTPUT, CON_FUNC0, CON_FUNC1 };

struct SamsungNormalGpioBank {
    GpioChangedNotifF notifF[NUM_GPIOS_NORMAL_BANK];
    void* notifD[NUM_GPIOS_NORMAL_BANK];
    uint32_t con;  // 2 bits a pin
    uint16_t up;
    uint16_t latches;
    uint16_t inputs;    // driven from outside
    uint16_t prevVals;  // the pin levels
    uint8_t numGpios : 5;
    uint8_t irqOfst : 4;  // EINT number of pin 0
    uint8_t hasIrq : 1;
};

struct SocGpio {
    SocIc* ic;
    bool soc40;
    uint32_t acon, adat;
    GpioChangedNotifF anotifF[USEFUL_GPIOS_FIRST_BANK];
    void* anotifD[USEFUL_GPIOS_FIRST_BANK];
    SamsungNormalGpioBank bank[NUM_NORMAL_BANKS];
    uint8_t impliedPort;  // GSTATUS0
    GpioDirsChangedF dirNotifF;
    void* dirNotifD;
    uint32_t exint[3];
    uint32_t eintflt[4];
    uint32_t eintmask;
    uint32_t eintpend;
    uint32_t misccr, dclkcon;
    uint32_t inform[2];  // GSTATUS3, GSTATUS4
    uint32_t dsc[2];
    uint16_t mslcon;
    uint8_t gpStatus2;
};

// Bank sizes: S3C2440, S3C2410.
static constexpr uint8_t kBankPins[2][NUM_NORMAL_BANKS] = {
    {11, 16, 16, 16, 8, 16, 9, 13},
    {11, 16, 16, 16, 8, 16, 11, 0},
};
static constexpr unsigned BANK_F = 4, BANK_G = 5, BANK_D = 2;

static uint32_t socGpioPrvPinMask(unsigned bits)
{
    return bits >= 32 ? 0xFFFFFFFF : (1u << bits) - 1;
}

// EXTINT mode of an EINT: three bits of a four-bit field.
static bool socGpioPrvEintFires(unsigned mode, bool oldLevel, bool level)
{
    switch (mode) {
    case 0: return !level;
    case 1: return level;
    case 2:
    case 3: return oldLevel && !level;
    case 4:
    case 5: return !oldLevel && level;
    default: return oldLevel != level;
    }
}

static void socGpioPrvRecalcPin(SocGpio* gpio, unsigned b, unsigned p)
{
    SamsungNormalGpioBank& bank = gpio->bank[b];
    const uint16_t bit = uint16_t(1u << p);
    bool level;
    switch (bank.con >> (2 * p) & 3) {
    case CON_OUTPUT: level = bank.latches & bit; break;
    case CON_FUNC1: level = false; break;
    default: level = bank.inputs & bit; break;
    }
    const bool old = bank.prevVals & bit;
    bank.prevVals = level ? (bank.prevVals | bit) : (bank.prevVals & ~bit);
    // A callback may drive pins and so recalculate inside this one; the level
    // is stored first, so that inner pass sees no change of this pin.
    if (old != level && bank.notifF[p])
        bank.notifF[p](bank.notifD[p], s3c24xxGpioNum(b, p), old, level);
    if (bank.hasIrq) {
        const unsigned e = bank.irqOfst + p;
        if (socGpioPrvEintFires(gpio->exint[e / 8] >> (4 * (e % 8)) & 7, old, level))
            gpio->eintpend |= 1u << e;
    }
}

static void socGpioPrvRecalc(SocGpio* gpio)
{
    for (unsigned b = 0; b < NUM_NORMAL_BANKS; b++)
        for (unsigned p = 0; p < gpio->bank[b].numGpios; p++)
            socGpioPrvRecalcPin(gpio, b, p);
    for (unsigned n = 0; n < 4; n++)
        socIcInt(gpio->ic, S3C24XX_I_EINT0 + n, gpio->eintpend >> n & 1);
    socIcInt(gpio->ic, S3C24XX_I_EINT4_7, gpio->eintpend & 0xF0);
    socIcInt(gpio->ic, S3C24XX_I_EINT8_23, gpio->eintpend & 0xFFFF00);
}

static void socGpioPrvDirsChanged(SocGpio* gpio)
{
    if (gpio->dirNotifF)
        gpio->dirNotifF(gpio->dirNotifD);
}

static void socGpioPrvGpadatWrite(SocGpio* gpio, uint32_t v)
{
    const uint32_t old = gpio->adat;
    gpio->adat = v & GPA_MASK;
    for (unsigned p = 0; p < USEFUL_GPIOS_FIRST_BANK; p++) {
        const bool was = old >> p & 1, now = gpio->adat >> p & 1;
        if (was != now && gpio->anotifF[p])
            gpio->anotifF[p](gpio->anotifD[p], p, was, now);
    }
    socGpioPrvRecalc(gpio);
}

// The bank whose CON/DAT/UP triple holds `off`, or -1.
static int socGpioPrvBankAt(const SocGpio* gpio, uint32_t off, unsigned* which)
{
    if (off >= reg::GPBCON && off <= reg::GPHUP && (off & 0xF) <= 8) {
        *which = (off & 0xF) / 4;
        return int(off / 0x10 - 1);
    }
    if (gpio->soc40 && off >= reg::GPJCON && off <= reg::GPJUP) {
        *which = (off - reg::GPJCON) / 4;
        return BANK_J;
    }
    return -1;
}

static uint32_t socGpioPrvBankRead(const SamsungNormalGpioBank& bank, unsigned which)
{
    switch (which) {
    case BANK_CON: return bank.con;
    case BANK_DAT: return bank.prevVals;
    default: return bank.up;
    }
}

static void socGpioPrvBankWrite(SocGpio* gpio, SamsungNormalGpioBank& bank, unsigned which, uint32_t v)
{
    const uint32_t pins = socGpioPrvPinMask(bank.numGpios);
    switch (which) {
    case BANK_CON:
        bank.con = v & socGpioPrvPinMask(2 * bank.numGpios);
        socGpioPrvRecalc(gpio);
        socGpioPrvDirsChanged(gpio);
        break;
    case BANK_DAT:
        bank.latches = uint16_t(v & pins);
        socGpioPrvRecalc(gpio);
        break;
    default: bank.up = uint16_t(v & pins); break;
    }
}

static bool socGpioPrvRegRead(const SocGpio* gpio, uint32_t off, uint32_t* v)
{
    unsigned which;
    const int b = socGpioPrvBankAt(gpio, off, &which);
    if (b >= 0) {
        *v = socGpioPrvBankRead(gpio->bank[b], which);
        return true;
    }
    switch (off) {
    case reg::GPACON: *v = gpio->acon; return true;
    case reg::GPADAT: *v = gpio->adat; return true;
    case reg::MISCCR: *v = gpio->misccr; return true;
    case reg::DCLKCON: *v = gpio->dclkcon; return true;
    case reg::EXTINT0 ... reg::EXTINT2: *v = gpio->exint[(off - reg::EXTINT0) / 4]; return true;
    case reg::EINTFLT0 ... reg::EINTFLT3: *v = gpio->eintflt[(off - reg::EINTFLT0) / 4]; return true;
    case reg::EINTMASK: *v = gpio->eintmask; return true;
    case reg::EINTPEND: *v = gpio->eintpend & EINTPEND_GUEST; return true;
    case reg::GSTATUS0: *v = gpio->impliedPort; return true;
    case reg::GSTATUS1: *v = gpio->soc40 ? GSTATUS1_2440 : GSTATUS1_2410; return true;
    case reg::GSTATUS2: *v = gpio->gpStatus2; return true;
    case reg::GSTATUS3: *v = gpio->inform[0]; return true;
    case reg::GSTATUS4: *v = gpio->inform[1]; return true;
    }
    if (!gpio->soc40)
        return false;
    switch (off) {
    case reg::DSC0: *v = gpio->dsc[0]; return true;
    case reg::DSC1: *v = gpio->dsc[1]; return true;
    case reg::MSLCON: *v = gpio->mslcon; return true;
    default: return false;
    }
}

static bool socGpioPrvRegWrite(SocGpio* gpio, uint32_t off, uint32_t v)
{
    unsigned which;
    const int b = socGpioPrvBankAt(gpio, off, &which);
    if (b >= 0) {
        socGpioPrvBankWrite(gpio, gpio->bank[b], which, v);
        return true;
    }
    switch (off) {
    case reg::GPACON:
        gpio->acon = v & GPA_MASK;
        socGpioPrvDirsChanged(gpio);
        return true;
    case reg::GPADAT: socGpioPrvGpadatWrite(gpio, v); return true;
    case reg::MISCCR: gpio->misccr = v & MISCCR_MASK; return true;
    case reg::DCLKCON: gpio->dclkcon = v & DCLKCON_MASK; return true;
    case reg::EXTINT0 ... reg::EXTINT2:
        gpio->exint[(off - reg::EXTINT0) / 4] = v;
        socGpioPrvRecalc(gpio);
        return true;
    case reg::EINTFLT0 ... reg::EINTFLT3: gpio->eintflt[(off - reg::EINTFLT0) / 4] = v; return true;
    case reg::EINTMASK: gpio->eintmask = v & EINTMASK_MASK; return true;
    case reg::EINTPEND: gpio->eintpend &= ~(v & EINTPEND_GUEST); return true;
    case reg::GSTATUS2: gpio->gpStatus2 &= uint8_t(~v); return true;
    case reg::GSTATUS3: gpio->inform[0] = v; return true;
    case reg::GSTATUS4: gpio->inform[1] = v; return true;
    }
    if (!gpio->soc40)
        return false;
    switch (off) {
    case reg::DSC0: gpio->dsc[0] = v; return true;
    case reg::DSC1: gpio->dsc[1] = v; return true;
    case reg::MSLCON: gpio->mslcon = uint16_t(v & MSLCON_MASK); return true;
    default: return false;  // GSTATUS0 and GSTATUS1 are read-only
    }
}

// Words only, but a byte read gets its byte of the word.
static bool socGpioPrvMemAccessF(void* userData, uint32_t pa, uint_fast8_t size, bool write, void* buf)
{
    SocGpio* gpio = static_cast<SocGpio*>(userData);
    if (size != 4 && (size != 1 || write))
        return unitBadAccess("socGpioPrvMemAccessF", write, size, pa);
    const uint32_t off = pa - S3C24XX_GPIO_BASE;
    uint32_t v;
    if (write) {
        if (off & 3)
            return false;
        memcpy(&v, buf, 4);
        return socGpioPrvRegWrite(gpio, off, v);
    }
    if (!socGpioPrvRegRead(gpio, off & ~3u, &v))
        return false;
    if (size == 1)
        *static_cast<uint8_t*>(buf) = uint8_t(v >> (8 * (off & 3)));
    else if (off & 3)
        return false;
    else
        memcpy(buf, &v, 4);
    return true;
}

SocGpio* socGpioInit(ArmMem* physMem, SocIc* ic, uint_fast8_t socRev)
{
    SocGpio* gpio = unitAlloc<SocGpio>("cannot alloc GPIO");
    gpio->ic = ic;
    gpio->soc40 = socRev == 1;
    for (unsigned b = 0; b < NUM_NORMAL_BANKS; b++)
        gpio->bank[b].numGpios = kBankPins[gpio->soc40 ? 0 : 1][b] & 0x1F;
    gpio->bank[BANK_F].hasIrq = 1;
    gpio->bank[BANK_F].irqOfst = 0;
    gpio->bank[BANK_G].hasIrq = 1;
    gpio->bank[BANK_G].irqOfst = 8;
    gpio->bank[BANK_D].up = 0xF000;
    gpio->acon = GPA_MASK;
    gpio->eintmask = EINTMASK_MASK;
    gpio->misccr = gpio->soc40 ? 0x10020 : 0x10330;
    gpio->gpStatus2 = 1;
    unitRegionAdd(physMem, S3C24XX_GPIO_BASE, S3C24XX_GPIO_SIZE, socGpioPrvMemAccessF, gpio,
                  "cannot add GPIO to MEM\n");
    socGpioPrvRecalc(gpio);
    return gpio;
}

// Splits a bank pin number into bank and pin; stops on a pin the bank lacks
// (a wiring fault of the board, which no guest can reach).
static SamsungNormalGpioBank& socGpioPrvBankPin(SocGpio* gpio, unsigned gpioNum, unsigned* pin)
{
    const unsigned b = (gpioNum - S3C24XX_GPIO_BANK_START) / NUM_GPIOS_NORMAL_BANK;
    *pin = (gpioNum - S3C24XX_GPIO_BANK_START) % NUM_GPIOS_NORMAL_BANK;
    if (*pin >= gpio->bank[b].numGpios)
        emuStop("GPIO%c has no pin %u on S3C24xx\n", 'B' + b, *pin);
    return gpio->bank[b];
}

static bool socGpioPrvIsBankPin(unsigned gpioNum)
{
    return gpioNum >= S3C24XX_GPIO_BANK_START && gpioNum < S3C24XX_GPIO_SPECIAL_START;
}

static bool socGpioPrvIsSpecial(unsigned gpioNum)
{
    return gpioNum >= S3C24XX_GPIO_SPECIAL_START && gpioNum < S3C24XX_GPIO_SPECIAL_START + NUM_SPECIAL_GPIOS;
}

static void socGpioPrvCheckPortAPin(unsigned gpioNum)
{
    if (gpioNum >= USEFUL_GPIOS_FIRST_BANK)
        emuStop("GPIOA has no settable pin %u on S3C24xx\n", gpioNum);
}

void socGpioSetState(SocGpio* gpio, uint_fast8_t gpioNum, bool on)
{
    if (gpioNum < S3C24XX_GPIO_BANK_START)
        emuStop("GPIOA has no settable pins on S3C24xx\n");
    if (socGpioPrvIsBankPin(gpioNum)) {
        unsigned p;
        SamsungNormalGpioBank& bank = socGpioPrvBankPin(gpio, gpioNum, &p);
        const uint16_t bit = uint16_t(1u << p);
        bank.inputs = on ? (bank.inputs | bit) : (bank.inputs & ~bit);
    } else if (socGpioPrvIsSpecial(gpioNum)) {
        const uint8_t bit = uint8_t(1u << (gpioNum - S3C24XX_GPIO_SPECIAL_START));
        gpio->impliedPort = on ? (gpio->impliedPort | bit) : (gpio->impliedPort & ~bit);
    } else {
        emuStop("gpio pin %u not understood\n", (unsigned)gpioNum);
    }
    socGpioPrvRecalc(gpio);
}

SocGpioState socGpioGetState(SocGpio* gpio, uint_fast8_t gpioNum)
{
    if (gpioNum < S3C24XX_GPIO_BANK_START) {
        socGpioPrvCheckPortAPin(gpioNum);
        if (gpio->acon >> gpioNum & 1)
            return SocGpioStateAFR0;
        return gpio->adat >> gpioNum & 1 ? SocGpioStateHigh : SocGpioStateLow;
    }
    if (socGpioPrvIsBankPin(gpioNum)) {
        unsigned p;
        const SamsungNormalGpioBank& bank = socGpioPrvBankPin(gpio, gpioNum, &p);
        switch (bank.con >> (2 * p) & 3) {
        case CON_INPUT: return SocGpioStateHiZ;
        case CON_OUTPUT: return bank.latches >> p & 1 ? SocGpioStateHigh : SocGpioStateLow;
        case CON_FUNC0: return SocGpioStateAFR0;
        default: return SocGpioStateAFR1;
        }
    }
    if (socGpioPrvIsSpecial(gpioNum))
        return gpio->impliedPort >> (gpioNum - S3C24XX_GPIO_SPECIAL_START) & 1 ? SocGpioStateHigh : SocGpioStateLow;
    emuStop("gpio pin %u not understood\n", (unsigned)gpioNum);
}

// Only port A and bank pins have callbacks; any other number is a wiring
// fault and stops like the other entry points.
void socGpioSetNotif(SocGpio* gpio, uint_fast8_t gpioNum, GpioChangedNotifF notifF, void* userData)
{
    if (gpioNum < S3C24XX_GPIO_BANK_START) {
        socGpioPrvCheckPortAPin(gpioNum);
        gpio->anotifF[gpioNum] = notifF;
        gpio->anotifD[gpioNum] = userData;
        return;
    }
    if (!socGpioPrvIsBankPin(gpioNum))
        emuStop("gpio pin %u not understood\n", (unsigned)gpioNum);
    unsigned p;
    SamsungNormalGpioBank& bank = socGpioPrvBankPin(gpio, gpioNum, &p);
    bank.notifF[p] = notifF;
    bank.notifD[p] = userData;
}

void socGpioSetDirsChangedNotif(SocGpio* gpio, GpioDirsChangedF notifF, void* userData)
{
    gpio->dirNotifF = notifF;
    gpio->dirNotifD = userData;
}
