// The I2C bus as every SoC family offers it: the controller is the master and
// hands each bus event to every attached device, combining their answers.
#pragma once

#include <cstdint>

struct ArmMem;
struct SocIc;
struct SocDma;
struct SocI2c;

enum ActionI2C {
    i2cStart = 0,
    i2cRestart = 1,
    i2cStop = 2,
    i2cTx = 3,  // param: the byte on the bus; answer non-zero to acknowledge
    i2cRx = 4,  // param: 1 when the master will acknowledge; answer the byte
};

// One bus event. The first byte sent after a start or restart is the address
// byte (7-bit address shifted left, bit 0 set for a read); a device keeps its
// own notion of whether it was addressed and answers 0 when it was not. For
// start, restart and stop `param` is 0 and the answer is ignored.
typedef uint_fast8_t (*I2cDeviceActionF)(void* userData, enum ActionI2C action, uint_fast8_t param);

struct DevI2C {
    I2cDeviceActionF actF;  // null: free slot
    void* userData;
};

SocI2c* socI2cInit(ArmMem* physMem, SocIc* ic, SocDma* dma);
// Attaches a device in the first free slot; false when all are taken.
bool socI2cDeviceAdd(SocI2c* i2c, I2cDeviceActionF actF, void* userData);
