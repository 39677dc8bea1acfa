// AN32502A: the chip takes writes to its first three registers and cannot be
// read back. What it does with them is not modelled; every write is traced.
#include "i2cdev_AN32502A.h"

#include "i2cRegDev.h"
#include "util.h"

#include <cstdint>
#include <cstdio>

static constexpr uint8_t AN32502A_ADDR = 0x73;
static constexpr uint8_t NUM_REGS = 3;

struct An32502A {
    I2cRegDev trans;
};

static uint_fast8_t an32502aPrvI2cHandler(void* userData, enum ActionI2C action, uint_fast8_t param)
{
    An32502A* an = static_cast<An32502A*>(userData);
    const I2cRegDevEvent ev = i2cRegDevAction(&an->trans, AN32502A_ADDR, true, action, param);
    switch (ev.kind) {
    case I2cRegDevEvent::DataWrite:
        fprintf(stderr, "AN: writing 0x%02x -> 0x%02x\n", unsigned(param), ev.val);
        return ev.val < NUM_REGS;
    case I2cRegDevEvent::DataRead: fprintf(stderr, "AN32502A does not support register reading\n"); return 0;
    default: return ev.val;
    }
}

An32502A* an32502aInit(SocI2c* i2c)
{
    An32502A* an = unitAlloc<An32502A>("cannot alloc AN32502A");
    if (!socI2cDeviceAdd(i2c, an32502aPrvI2cHandler, an)) {
        fputs("cannot add AN32502A to I2C\n", stderr);
        abort();
    }
    return an;
}
