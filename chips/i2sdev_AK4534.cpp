// AK4534 audio codec: 16 control registers on I2C, stored as written. No
// audio moves: the codec's I2S side is not modelled, so playback goes nowhere
// and the I2S unit records what it played itself. A read starts wherever the
// register pointer stands; no register byte is needed first.
#include "i2sdev_AK4534.h"

#include "i2cRegDev.h"
#include "util.h"

#include <cstdint>
#include <cstdio>

static constexpr uint8_t AK4534_ADDR = 0x10;
static constexpr unsigned NUM_REGS = 16;

static constexpr uint8_t REG_INITIAL[NUM_REGS] = {
    0x00, 0x80, 0x00, 0x03, 0x02, 0x00, 0x11, 0x01, 0x00, 0x40, 0x36, 0x10, 0x00, 0x00, 0x00, 0x00,
};

struct AK4534 {
    SocGpio* gpio;  // not set: nothing is wired
    uint8_t regs[NUM_REGS];
    I2cRegDev trans;
};

static uint_fast8_t ak4534prvI2cHandler(void* userData, enum ActionI2C action, uint_fast8_t param)
{
    AK4534* ak = static_cast<AK4534*>(userData);
    const I2cRegDevEvent ev = i2cRegDevAction(&ak->trans, AK4534_ADDR, false, action, param);
    switch (ev.kind) {
    case I2cRegDevEvent::DataWrite:
        if (ev.val >= NUM_REGS) {
            fprintf(stderr, "UNKNOWN REG WRITTEN  0x%02x -> [0x%02x]\n", unsigned(param), ev.val);
            return 0;
        }
        ak->regs[ev.val] = uint8_t(param);
        return 1;
    case I2cRegDevEvent::DataRead:
        if (ev.val >= NUM_REGS) {
            fprintf(stderr, "UNKNOWN REG READ: 0x%02x\n", ev.val);
            return 0;
        }
        return ak->regs[ev.val];
    default: return ev.val;
    }
}

AK4534* ak4534Init(SocI2c* i2c, SocI2s*, SocGpio*)
{
    AK4534* ak = unitAlloc<AK4534>("cannot alloc AK4534");
    for (unsigned i = 0; i < NUM_REGS; i++)
        ak->regs[i] = REG_INITIAL[i];
    if (!socI2cDeviceAdd(i2c, ak4534prvI2cHandler, ak)) {
        fputs("cannot add AK4534 to I2C\n", stderr);
        abort();
    }
    return ak;
}
