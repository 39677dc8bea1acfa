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

inline constexpr unsigned I2C_MAX_DEVS = 8;

// A controller's table of attached devices.
struct I2cDevices {
    DevI2C devs[I2C_MAX_DEVS];
};

// Takes the device in the first free slot; false when all are taken.
inline bool i2cDevicesAdd(I2cDevices* d, I2cDeviceActionF actF, void* userData)
{
    for (DevI2C& dev : d->devs) {
        if (!dev.actF) {
            dev = {actF, userData};
            return true;
        }
    }
    return false;
}

// One bus event to every device in slot order; their answers are ORed, as on
// the wired-AND bus: any acknowledge acknowledges, and a received byte is
// what the addressed device drives.
inline uint_fast8_t i2cDevicesAction(const I2cDevices* d, ActionI2C action, uint_fast8_t param)
{
    uint_fast8_t ret = 0;
    for (const DevI2C& dev : d->devs)
        if (dev.actF)
            ret |= dev.actF(dev.userData, action, param);
    return ret;
}

SocI2c* socI2cInit(ArmMem* physMem, SocIc* ic, SocDma* dma);
// Attaches a device in the first free slot; false when all are taken.
bool socI2cDeviceAdd(SocI2c* i2c, I2cDeviceActionF actF, void* userData);
