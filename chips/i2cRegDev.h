// The bus half of the board's I2C register chips: the address byte, then in
// a write a register byte that sets the register pointer, then data bytes in
// either direction, each at the pointer, which moves on by one after every
// data byte. A repeated start keeps the pointer, so that the usual read (the
// register number written, then a restart with the read address) works.
#pragma once

#include "soc_I2C.h"

#include <cstdint>

struct I2cRegDev {
    bool inTransaction;
    bool addrSeen;  // the address byte of this start came
    bool ourAddr;
    bool isRead;
    bool regAddrSeen;
    uint8_t reg;  // the register pointer; wraps at 256
};

struct I2cRegDevEvent {
    enum Kind : uint8_t {
        Done,       // settled by the bus half; `val` is the answer
        DataWrite,  // the data byte `param` goes to register `val`
        DataRead,   // the device answers with register `val`
    } kind;
    uint8_t val;
};

// Runs one bus event through the transaction of the device at 7-bit `addr`.
// `readNeedsReg`: a read before any register byte is refused (with a line).
I2cRegDevEvent i2cRegDevAction(I2cRegDev* d, uint8_t addr, bool readNeedsReg, ActionI2C action, uint_fast8_t param);
