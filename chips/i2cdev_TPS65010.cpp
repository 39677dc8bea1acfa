// TPS65010 battery charger and power manager: 17 byte registers, each with
// the bits the guest may write. Nothing acts on the values: no charging, no
// interrupts, no LEDs or GPIO pins. Register 0x00 is plain storage.
#include "i2cdev_TPS65010.h"

#include "i2cRegDev.h"
#include "util.h"

#include <array>
#include <cstdint>

static constexpr uint8_t TPS65010_ADDR = 0x48;

static constexpr uint8_t REG_CHGSTATUS = 0x01;
static constexpr uint8_t REG_REGSTATUS = 0x02;
static constexpr uint8_t REG_MASK1 = 0x03;
static constexpr uint8_t REG_MASK2 = 0x04;
static constexpr uint8_t REG_ACKINT1 = 0x05;
static constexpr uint8_t REG_ACKINT2 = 0x06;
static constexpr uint8_t REG_CHGCONFIG = 0x07;
static constexpr uint8_t REG_LED1_ON = 0x08;
static constexpr uint8_t REG_LED1_PER = 0x09;
static constexpr uint8_t REG_LED2_ON = 0x0A;
static constexpr uint8_t REG_LED2_PER = 0x0B;
static constexpr uint8_t REG_VDCDC1 = 0x0C;
static constexpr uint8_t REG_VDCDC2 = 0x0D;
static constexpr uint8_t REG_VREGS1 = 0x0E;
static constexpr uint8_t REG_MASK3 = 0x0F;
static constexpr uint8_t REG_DEFGPRIO = 0x10;
static constexpr unsigned NUM_REGS = 0x11;

struct TpsReg {
    uint8_t initial;
    uint8_t writeMask;  // bits the guest may write
};

static constexpr std::array<TpsReg, NUM_REGS> tpsPrvRegs()
{
    std::array<TpsReg, NUM_REGS> r{};
    r[0x00] = {0x00, 0xFF};
    r[REG_CHGSTATUS] = {0x00, 0x0E};  // only the charger's control bits
    r[REG_REGSTATUS] = {0x00, 0x00};
    r[REG_MASK1] = {0xFF, 0xFF};
    r[REG_MASK2] = {0xFF, 0xFF};
    r[REG_ACKINT1] = {0x00, 0x00};
    r[REG_ACKINT2] = {0x00, 0x00};
    r[REG_CHGCONFIG] = {0x1B, 0xFF};
    r[REG_LED1_ON] = {0x00, 0xFF};
    r[REG_LED1_PER] = {0x00, 0xFF};
    r[REG_LED2_ON] = {0x00, 0xFF};
    r[REG_LED2_PER] = {0x00, 0xFF};
    r[REG_VDCDC1] = {0x73, 0xFF};
    r[REG_VDCDC2] = {0x68, 0xFF};
    r[REG_VREGS1] = {0x88, 0xFF};
    r[REG_MASK3] = {0x00, 0xFF};
    r[REG_DEFGPRIO] = {0x00, 0xF0};  // and see tpsDoRegWrite
    return r;
}
static constexpr std::array<TpsReg, NUM_REGS> REGS = tpsPrvRegs();

struct Tps65010 {
    I2cRegDev trans;
    uint8_t regVals[NUM_REGS];
};

// False beyond the last register: nothing is written and the byte goes
// unacknowledged.
static bool tpsDoRegWrite(Tps65010* tps, uint8_t reg, uint8_t v)
{
    if (reg >= NUM_REGS)
        return false;
    uint8_t mask = REGS[reg].writeMask;
    // The high nibble enables the GPIOs; a low-nibble (level) bit can only be
    // written together with its enable.
    if (reg == REG_DEFGPRIO)
        mask |= v >> 4;
    tps->regVals[reg] = uint8_t((tps->regVals[reg] & ~mask) | (v & mask));
    return true;
}

static uint8_t tpsDoRegRead(const Tps65010* tps, uint8_t reg)
{
    return reg < NUM_REGS ? tps->regVals[reg] : 0;
}

static uint_fast8_t tps65010i2cHandler(void* userData, enum ActionI2C stimulus, uint_fast8_t value)
{
    Tps65010* tps = static_cast<Tps65010*>(userData);
    const I2cRegDevEvent ev = i2cRegDevAction(&tps->trans, TPS65010_ADDR, true, stimulus, value);
    switch (ev.kind) {
    case I2cRegDevEvent::DataWrite: return tpsDoRegWrite(tps, ev.val, uint8_t(value));
    case I2cRegDevEvent::DataRead: return tpsDoRegRead(tps, ev.val);
    default: return ev.val;
    }
}

Tps65010* tps65010Init(SocI2c* i2c)
{
    Tps65010* tps = unitAlloc<Tps65010>("cannot alloc TPS65010");
    for (unsigned i = 0; i < NUM_REGS; i++)
        tps->regVals[i] = REGS[i].initial;
    if (!socI2cDeviceAdd(i2c, tps65010i2cHandler, tps)) {
        fputs("cannot add TPS65010 to I2C\n", stderr);
        abort();
    }
    return tps;
}
