// AN32502A on I2C (address 0x73): a write-only chip whose writes are traced.
#pragma once

#include "soc_I2C.h"

struct An32502A;

An32502A* an32502aInit(SocI2c* i2c);
