/*
 * Turns each bus event into a settled answer or a register number for the calling device to read
 * or write. Flags in I2cRegDev carry the transaction between calls: after a start, the first byte
 * sent selects device and direction, and later bytes depend on both. Register contents are never
 * touched here.
 */
#include "i2cRegDev.h"

#include <cstdio>

static I2cRegDevEvent i2cRegDevPrvTx(I2cRegDev* d, uint8_t addr, uint_fast8_t value)
{
    if (!d->inTransaction)
        return {I2cRegDevEvent::Done, 0};
    if (!d->addrSeen) {
        d->addrSeen = true;
        // Bit 0 is the direction: 0x91 means address 0x48, read.
        d->ourAddr = (value >> 1) == addr;
        if (d->ourAddr)
            d->isRead = value & 1;
        return {I2cRegDevEvent::Done, d->ourAddr};
    }
    if (!d->ourAddr)
        return {I2cRegDevEvent::Done, 0};
    if (d->isRead) {
        fprintf(stderr, "unexpected write in read mode\n");
        return {I2cRegDevEvent::Done, 0};
    }
    if (!d->regAddrSeen) {
        d->reg = uint8_t(value);
        d->regAddrSeen = true;
        return {I2cRegDevEvent::Done, 1};
    }
    // The event carries the pointer before the increment: after register byte 5, two data bytes go
    // to 5 and 6.
    return {I2cRegDevEvent::DataWrite, d->reg++};
}

static I2cRegDevEvent i2cRegDevPrvRx(I2cRegDev* d, bool readNeedsReg)
{
    if (!d->inTransaction || !d->addrSeen || !d->ourAddr)
        return {I2cRegDevEvent::Done, 0};
    if (!d->isRead) {
        fprintf(stderr, "unexpected read in write mode\n");
        return {I2cRegDevEvent::Done, 0};
    }
    if (readNeedsReg && !d->regAddrSeen) {
        fprintf(stderr, "unexpected read before register specified\n");
        return {I2cRegDevEvent::Done, 0};
    }
    return {I2cRegDevEvent::DataRead, d->reg++};
}

I2cRegDevEvent i2cRegDevAction(I2cRegDev* d, uint8_t addr, bool readNeedsReg, ActionI2C action, uint_fast8_t param)
{
    switch (action) {
    case i2cStart:
        d->inTransaction = true;
        // reg itself survives a start, so a device without readNeedsReg reads on from the old
        // pointer.
        d->regAddrSeen = false;
        d->addrSeen = false;
        d->ourAddr = false;
        break;
    case i2cRestart:
        // regAddrSeen stays set, so a read after the restart passes the readNeedsReg check.
        d->addrSeen = false;
        d->ourAddr = false;
        break;
    case i2cStop: d->inTransaction = false; break;
    case i2cTx: return i2cRegDevPrvTx(d, addr, param);
    case i2cRx: return i2cRegDevPrvRx(d, readNeedsReg);
    }
    return {I2cRegDevEvent::Done, 0};
}
